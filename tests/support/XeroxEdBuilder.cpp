/*
 * Lays out a zero-filled header, sets the leading bytes and three big-endian numbers at fixed
 * offsets, then appends the coded data unchanged.
 */
#include "tests/support/XeroxEdBuilder.h"

#include <cstddef>

namespace quillon::testing {

namespace {

// Overwrites existing bytes, so the buffer must already reach `at + bytes`; 204 in two bytes
// becomes 00 CC.
void PutBe(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
    }
}

}  // namespace

std::vector<uint8_t> BuildXeroxEd(uint32_t width, uint32_t height, uint16_t resolution,
                                  const std::vector<uint8_t>& coded) {
    std::vector<uint8_t> out;
    out.reserve(kXeroxEdHeaderBytes + coded.size());
    out.resize(kXeroxEdHeaderBytes, 0);
    out[0] = 0xFF;
    out[1] = 0xFF;
    out[2] = 0x00;
    out[3] = 0x01;
    PutBe(out, 614, resolution, 2);
    PutBe(out, 732, height, 4);
    PutBe(out, 736, width, 4);
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

}  // namespace quillon::testing
