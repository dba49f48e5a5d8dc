// Helpers shared by the codec tests: decoding a buffer into a page in one
// call, and turning pages into rows of pixels for comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"
#include "tests/encoder/FaxEncoder.h"

namespace quillon::testing {

struct Decoded {
    int result = 0;
    BilevelPage page;
};

// Decodes `data` with coding 3..7 at `width`, allowing `heightLimit` rows.
Decoded DecodeBuffer(const std::vector<uint8_t>& data, int coding, int width, int heightLimit, int bitOrder = 1,
                     int pixelSense = 0);

// The page's rows as pixels, 1 = black, whatever the page's sense.
PixelRows RowsOf(const BilevelPage& page);

// Packs rows of pixels the way a page holds them (sense 0: white = 1 bits).
std::vector<uint8_t> PackRows(const PixelRows& rows, int pixelSense = 0);

// The first row where two pictures differ, as text for a failure message,
// or an empty string when they are the same.
std::string FirstDifference(const PixelRows& expected, const PixelRows& actual);

// Group 3 data of `rows` with an EOL before each line (and a tag bit
// after it when `k` > 1: every k-th line 1D, the others 2D) and an RTC,
// in which the rows listed in `damaged` are coded as rows 72 pixels wider
// with ink across the page's edge and past it: a decoder at the rows'
// width finds each of them overlong, drops it and resynchronises at the
// next EOL.
std::vector<uint8_t> G3WithDamagedRows(const PixelRows& rows, int k, const std::vector<int>& damaged);

// A stretch of transmission-order bits, e.g. "0111 10", as bytes.
std::vector<uint8_t> BitsToBytes(const std::string& bits, int bitOrder = 1);

// A TIFF file of `pages` Group 4 pages, each the same pattern of `width` x
// `height` pixels drawn from `seed`, in one strip.
std::vector<uint8_t> PatternG4Tiff(int width, int height, uint32_t seed, int pages = 1);

}  // namespace quillon::testing
