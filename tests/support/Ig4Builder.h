// Builds Image Systems IG4 files for tests: a lead-in, the coded strips,
// the image block, the strip table and the trailer that points at both.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon::testing {

struct Ig4Layout {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t rowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> strips;  // Group 4, least significant bit first
    bool motorola = false;                     // the image block's mark "MM" instead of "II"
};

// The file and where its parts stand, for tests that damage them.
struct Ig4File {
    std::vector<uint8_t> bytes;
    uint32_t firstStrip = 0;
    uint32_t imageBlock = 0;
    uint32_t stripTable = 0;
    uint32_t trailer = 0;
};

inline constexpr uint32_t kIg4LeadBytes = 64;

Ig4File BuildIg4(const Ig4Layout& layout);

}  // namespace quillon::testing
