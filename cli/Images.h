// Writing a page to the image file the command line asks for: the one
// place that picks PBM or PNG.
#pragma once

#include <string>

#include "cli/Options.h"
#include "codec/BilevelPage.h"

namespace quillon::cli {

// Writes `page` to the file `path` as `kind`.
bool WriteImage(const BilevelPage& page, const std::string& path, ImageKind kind);

// Writes `page` as `kind` to `output`, a file or, for "-", standard output
// (made whole in a scratch file first). Empty on success, else why not,
// worded to follow the output's name (see OutputDisplayName).
std::string WriteImageOutput(const BilevelPage& page, const std::string& output, ImageKind kind);

// How messages name `output`: "standard output" for "-".
std::string OutputDisplayName(const std::string& output);

}  // namespace quillon::cli
