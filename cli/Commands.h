// The commands of quillon-cli. Each returns the process exit status and
// reports failures as one line on stderr naming the file and the reason.
#pragma once

#include "cli/Options.h"

namespace quillon::cli {

// convert's status when the output was written without some of the
// source's pages (each named on stderr).
inline constexpr int kExitPagesLeftOut = 3;

int RunInfo(const Options& options);
int RunRender(const Options& options);
int RunConvert(const Options& options);
int RunDecode(const Options& options);
int RunEncode(const Options& options);
int RunThumbnail(const Options& options);

}  // namespace quillon::cli
