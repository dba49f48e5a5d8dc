// Builds Xerox EDMICS MMR files for tests: the 740-byte header with its
// big-endian numbers, then the coded data.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon::testing {

inline constexpr uint32_t kXeroxEdHeaderBytes = 740;

// `coded`: Group 4 data, least significant bit first.
std::vector<uint8_t> BuildXeroxEd(uint32_t width, uint32_t height, uint16_t resolution,
                                  const std::vector<uint8_t>& coded);

}  // namespace quillon::testing
