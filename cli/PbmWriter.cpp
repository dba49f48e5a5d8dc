/*
 * Writes a page as a P4 file row by row through one reused buffer, so the memory needed does not
 * grow with the page's height.
 */
#include "cli/PbmWriter.h"

#include <fstream>
#include <vector>

namespace quillon::cli {

bool WritePbm(const BilevelPage& page, const std::string& path) {
    // Tested before the open, which would empty an existing file.
    if (!page.pixels || page.width <= 0 || page.height <= 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "P4\n" << page.width << " " << page.height << "\n";
    const size_t rowBytes = (static_cast<size_t>(page.width) + 7) / 8;
    std::vector<char> row(rowBytes);
    const int lastBits = page.width % 8;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* bits = page.Row(y);
        for (size_t i = 0; i < rowBytes; ++i) {
            // PBM wants black as 1 bits, whatever the page's own sense.
            row[i] = static_cast<char>(page.pixelSense == kBlackIsOne ? bits[i] : ~bits[i]);
        }
        // Zeroes the padding: at width 10, lastBits is 2 and the mask's low byte 0xC0 keeps two
        // pixels.
        if (lastBits != 0) row[rowBytes - 1] = static_cast<char>(row[rowBytes - 1] & (0xFF00 >> lastBits));
        out.write(row.data(), static_cast<std::streamsize>(rowBytes));
    }
    return static_cast<bool>(out);
}

}  // namespace quillon::cli
