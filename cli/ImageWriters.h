// Writing a decoded page as an image file: PBM (P4, 1 = black) or PNG
// (1-bit greyscale, 0 = black, compressed by libpng at zlib's best, with
// the page's resolution in a pHYs chunk), pixels as decoded; and grey
// pictures (thumbnails) as 8-bit greyscale PNG. Each file takes its name
// only when whole (see OutputFile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/GreyScale.h"

namespace quillon::cli {

// The whole file's bytes; empty when the page has no raster (or, for
// PNG, libpng or memory failed).
std::vector<uint8_t> EncodePbm(const BilevelPage& page);
std::vector<uint8_t> EncodePng(const BilevelPage& page);
std::vector<uint8_t> EncodeGreyPng(const GreyImage& image);

// The same, written to `path`; false when nothing could be written.
bool WritePbm(const BilevelPage& page, const std::string& path);
bool WritePng(const BilevelPage& page, const std::string& path);
bool WriteGreyPng(const GreyImage& image, const std::string& path);

// What the page becomes for --aspect square and --rotate: made square
// first (so that a normal fax keeps all its rows), then turned clockwise
// by `rotation` degrees.
struct ImageShape {
    bool square = false;
    int rotation = 0;
    bool changes() const { return square || rotation != 0; }
};

// `page` shaped as asked, into `shaped`. Empty on success, else why not,
// worded to follow "page N is".
std::string ShapePage(const BilevelPage& page, const ImageShape& shape, BilevelPage& shaped);

}  // namespace quillon::cli
