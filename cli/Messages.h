// How quillon-cli tells the user about a file: one line on stderr, naming
// the file, safe to call from the workers of a parallel run.
#pragma once

#include <mutex>
#include <string>

namespace quillon::cli {

// Reports that `file` failed for `reason`; returns 1, the failing status.
int Fail(const std::string& file, const std::string& reason);

// Something the user should know about a file that did not stop the command.
void Note(const std::string& file, const std::string& what);

// Held by the two above while they write; hold it for any other line on
// stderr (a progress line) so lines of different workers do not mix.
std::mutex& StderrLock();

}  // namespace quillon::cli
