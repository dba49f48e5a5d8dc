#include "tests/judges/JudgeTools.h"

#include <cstdlib>

namespace quillon::testing {

bool HaveTool(const std::string& name) { return RunCommand("command -v '" + name + "' >/dev/null 2>&1"); }

bool JudgesRequired() {
#ifdef QUILLON_REQUIRE_JUDGES
    return true;
#else
    return false;
#endif
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

namespace {

bool ReadLibtiffPage(TIFF* tiff, LibtiffPage& page) {
    uint32_t width = 0, length = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    float x = 0, y = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 1) page.xResolution = static_cast<int>(x + 0.5f);
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 1) page.yResolution = static_cast<int>(y + 0.5f);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t row = 0; row < length; ++row) {
        if (TIFFReadScanline(tiff, line.data(), row) < 0) return false;
        PixelRow pixels(width);
        for (uint32_t p = 0; p < width; ++p) {
            const int bit = (line[p / 8] >> (7 - p % 8)) & 1;
            pixels[p] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
        }
        page.rows.push_back(std::move(pixels));
    }
    return true;
}

}  // namespace

std::vector<LibtiffPage> LibtiffPages(const std::string& path) {
    std::vector<LibtiffPage> pages;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    do {
        LibtiffPage page;
        if (!ReadLibtiffPage(tiff.get(), page)) break;
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}

}  // namespace quillon::testing
