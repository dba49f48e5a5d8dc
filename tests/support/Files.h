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

// A file in tests/fixtures.
std::string FixturePath(const std::string& name);

}  // namespace quillon::testing
