// Writing a decoded page as an image file: PBM (P4, 1 = black) or PNG
// (1-bit greyscale, black on white), pixels as decoded.
#pragma once

#include <string>

#include "codec/BilevelPage.h"

namespace quillon::cli {

bool WritePbm(const BilevelPage& page, const std::string& path);
bool WritePng(const BilevelPage& page, const std::string& path);

}  // namespace quillon::cli
