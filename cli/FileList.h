// The FILEs of --files-from: a list too long for a command line, one name
// a line or, for names that hold newlines, each ended by a NUL byte (as
// `find -print0` writes them).
#pragma once

#include <string>
#include <vector>

namespace quillon::cli {

// The longest name a list may hold: the system's own limit on a path, so a
// list without line ends (a fax given as the list) is refused at once
// instead of being held whole as one name.
inline constexpr size_t kMaxListedName = 4096;

// Appends the names in the list `list` ("-": standard input) to `files`,
// skipping empty ones. A listed "-" is the file of that name, not
// standard input, and goes in as "./-". Empty, or why the list cannot be
// read.
std::string ReadFileList(const std::string& list, bool nulSeparated, std::vector<std::string>& files);

}  // namespace quillon::cli
