// Byte bit-reversal (bit 7 <-> bit 0, bit 6 <-> bit 1, ...). Serves the
// left-right mirror of a page and the reading of least-significant-bit-first
// coded data.
#pragma once

#include <array>
#include <cstdint>

namespace quillon {

constexpr uint8_t ReverseBits(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<uint8_t>((r << 1) | ((b >> i) & 1));
    }
    return r;
}

inline constexpr std::array<uint8_t, 256> kBitReversal = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = ReverseBits(static_cast<uint8_t>(b));
    return table;
}();

}  // namespace quillon
