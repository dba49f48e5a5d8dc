/*
 * Writes the file in one pass by appending: optional filler, header, then a record and its payload
 * for each page. Sizes are known before each record is written, so nothing is patched later.
 */
#include "tests/support/KofaxDsBuilder.h"

#include <algorithm>
#include <cstddef>

namespace quillon::testing {

namespace {

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Text takes at most 46 bytes, so byte 46 stays zero and ends it. The two numbers follow unaligned
// at 47 and 51 and fill the record to 55.
void AppendRecord(std::vector<uint8_t>& out, const std::string& text, uint32_t payload, uint32_t skipped) {
    const size_t at = out.size();
    out.resize(at + kKofaxDsRecordBytes, 0);
    const auto to = out.begin() + static_cast<std::ptrdiff_t>(at);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), 46), to);
    PutLe32(out, at + 47, payload);
    PutLe32(out, at + 51, skipped);
}

}  // namespace

std::vector<uint8_t> BuildKofaxDs(const KofaxDsLayout& layout) {
    std::vector<uint8_t> out;
    // Whatever stands in front of a late header, it is not the mark.
    if (layout.headerAt512) out.assign(512, 0x5A);
    const size_t header = out.size();
    out.resize(header + kKofaxDsHeaderBytes, 0);
    out[header] = 0xFD;
    out[header + 1] = 0xCA;
    // 6 + 273 = 279, which leaves the last of the 280 header bytes zero.
    std::copy_n(layout.headerText.begin(), std::min<size_t>(layout.headerText.size(), 273),
                out.begin() + static_cast<std::ptrdiff_t>(header + 6));
    for (const KofaxDsPage& page : layout.pages) {
        // The payload length includes the skipped bytes, so the TIFF's own size is the difference.
        const auto payload = static_cast<uint32_t>(page.skipped.size() + page.tiff.size());
        AppendRecord(out, page.text, payload, static_cast<uint32_t>(page.skipped.size()));
        out.insert(out.end(), page.skipped.begin(), page.skipped.end());
        out.insert(out.end(), page.tiff.begin(), page.tiff.end());
    }
    if (layout.closingRecord) AppendRecord(out, layout.headerText, 0, 0);
    return out;
}

}  // namespace quillon::testing
