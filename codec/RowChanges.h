// The changing elements of a packed row: the pixel positions where the
// colour differs from the pixel before, the pixel before the row being
// white (ITU-T T.4, 4.2.1.3.1). Positions at even indexes turn the row
// black, at odd indexes white again. Found 64 pixels at a time: a word's
// changes are the bits where it differs from itself shifted by one pixel.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/ByteOrder.h"

namespace quillon {

// Writes the changes of `row` (`width` pixels, most significant bit
// leftmost) to `changes` in increasing order and returns their count, at
// most `width`. Black pixels are the 1 bits when `blackIsOne`, else the 0
// bits; bits past the width are not looked at.
inline int32_t FindRowChanges(const uint8_t* row, int32_t width, bool blackIsOne, int32_t* changes) {
    const uint64_t invert = blackIsOne ? 0 : ~uint64_t{0};
    const int32_t wholeWords = width / 64;
    uint64_t before = 0;  // the pixel left of the word, in bit 63
    int32_t count = 0;
    int32_t w = 0;
    auto take = [&](uint64_t pixels, int32_t origin) {
        uint64_t edges = pixels ^ ((pixels >> 1) | before);
        before = pixels << 63;
        while (edges != 0) {
            const int lead = std::countl_zero(edges);
            changes[count++] = origin + lead;
            edges ^= (uint64_t{1} << 63) >> lead;
        }
    };
    // Most of a fax page is white: white words after a white pixel hold
    // no change, whatever their byte order, and are passed four at a time.
    auto ink = [&](int32_t word) {
        uint64_t raw;
        std::memcpy(&raw, row + size_t{8} * word, sizeof raw);
        return raw ^ invert;
    };
    while (w + 4 <= wholeWords) {
        if ((ink(w) | ink(w + 1) | ink(w + 2) | ink(w + 3) | before) != 0) {
            for (int32_t k = w; k < w + 4; ++k) take(GetBe64(row + size_t{8} * k) ^ invert, k * 64);
        }
        w += 4;
    }
    for (; w < wholeWords; ++w) {
        if ((ink(w) | before) != 0) take(GetBe64(row + size_t{8} * w) ^ invert, w * 64);
    }
    const int32_t rest = width % 64;
    if (rest > 0) {
        uint8_t tail[8] = {};
        std::memcpy(tail, row + size_t{8} * wholeWords, static_cast<size_t>((rest + 7) / 8));
        const uint64_t inside = ~uint64_t{0} << (64 - rest);
        // Past the width the row reads white, so a black last pixel gives
        // a change at `width`, which is not one of the row's.
        take((GetBe64(tail) ^ invert) & inside, wholeWords * 64);
        if (count > 0 && changes[count - 1] >= width) --count;
    }
    return count;
}

}  // namespace quillon
