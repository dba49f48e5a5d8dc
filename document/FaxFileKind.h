// The families of fax files, numbered as the shell and the thumbnails
// keep them, and classification of a file by its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

using FaxFileKind = int32_t;

inline constexpr FaxFileKind kKindRaw = 0;
inline constexpr FaxFileKind kKindApf = 1;
inline constexpr FaxFileKind kKindAwd = 3;
inline constexpr FaxFileKind kKindBitware = 4;
inline constexpr FaxFileKind kKindBmp = 5;
inline constexpr FaxFileKind kKindCals = 6;
inline constexpr FaxFileKind kKindDcx = 7;
inline constexpr FaxFileKind kKindKofaxDs = 8;
inline constexpr FaxFileKind kKindXeroxEd = 9;
inline constexpr FaxFileKind kKindFaxwizard = 10;
inline constexpr FaxFileKind kKindWinFax = 11;
inline constexpr FaxFileKind kKindDigiFax = 12;
inline constexpr FaxFileKind kKindIg4 = 13;
inline constexpr FaxFileKind kKindQuickLink = 14;
inline constexpr FaxFileKind kKindTiff = 16;
inline constexpr FaxFileKind kKindZetafax = 17;
inline constexpr FaxFileKind kKindQlnFax = 18;
inline constexpr FaxFileKind kKindNeverFax = -2;

// The kind of a file from its extension (the text after the last "." of
// its name, or the name's last two characters when it has none); g3f files
// are told apart by their first bytes.
FaxFileKind ClassifyFile(const std::string& path);

// A short name of the family, for messages and the command-line tool.
std::string_view FaxFileKindName(FaxFileKind kind);

}  // namespace quillon
