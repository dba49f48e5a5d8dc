// Ctrl-C, SIGTERM and SIGHUP end quillon-cli as they always would (the
// shell sees 128 + the signal's number), but first take away the scratch
// folders and unfinished outputs on the removal list (RemovalList), so an
// interrupted run leaves no partial output and no scratch files behind.
#pragma once

namespace quillon::cli {

void RemoveScratchOnSignals();

}  // namespace quillon::cli
