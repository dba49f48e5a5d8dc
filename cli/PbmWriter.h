// Writing a page as a PBM (P4) image, 1 = black.
#pragma once

#include <string>

#include "codec/BilevelPage.h"

namespace quillon::cli {

bool WritePbm(const BilevelPage& page, const std::string& path);

}  // namespace quillon::cli
