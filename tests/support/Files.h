// Reading and writing whole test files, PBM images and fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/encoder/FaxEncoder.h"

namespace quillon::testing {

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A PBM file (P4 or P1), 1 = black.
bool ReadPbm(const std::string& path, PixelRows& rows);
// Writes `rows` as a PBM file: P4, or P1 when `plain`.
bool WritePbm(const std::string& path, const PixelRows& rows, bool plain = false);

// A 1-bit BMP file's headers claiming `width` x `height` pixels, over
// one row of bytes; colour 1 is white. For readers' size checks.
std::vector<uint8_t> BmpOfSize(int32_t width, int32_t height);

// A file in tests/fixtures.
std::string FixturePath(const std::string& name);

}  // namespace quillon::testing
