// Text as JSON for quillon-cli's machine-read outputs (info --json, the
// report of a batch conversion).
//
// JSON strings are UTF-8. Text that is not valid UTF-8 (a file name made
// of other bytes, a TIFF string in Latin-1) has each byte of every invalid
// sequence written as U+FFFD, so the JSON is always valid; a "path" that
// was changed so comes with "pathBytes", the name's exact bytes as
// lowercase hexadecimal, two digits a byte, from which it is restored.
#pragma once

#include <string>

namespace quillon::cli {

bool IsUtf8(const std::string& text);

// `text` as a JSON string: quotes and backslashes escaped, control
// characters as \u00XX, invalid UTF-8 as U+FFFD.
std::string JsonString(const std::string& text);

// Every byte of `text` as two lowercase hexadecimal digits.
std::string HexBytes(const std::string& text);

// The members "path", and "pathBytes" when the name is not UTF-8.
std::string JsonPath(const std::string& path);

}  // namespace quillon::cli
