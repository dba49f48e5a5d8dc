// Writing a page to the image file the output's name asks for.
#pragma once

#include <string>

#include "codec/BilevelPage.h"

namespace quillon::cli {

// PNG for a name ending in .png (in any case), else PBM.
bool WriteImage(const BilevelPage& page, const std::string& path);

}  // namespace quillon::cli
