#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "container/FileHandle.h"
#include "document/FaxFamilies.h"

namespace quillon {

namespace {

// Named "*.g3f", a Zetafax or a DIGI-FAX file; its first bytes tell which.
constexpr std::string_view kToldByContent = "g3f";

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // Rows with fewer than eight patterns leave empty slots. If an empty prefix matched, the first
    // row would claim every file as TIFF.
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the patterns must be written in lower case. The cast keeps
        // bytes above 127 from reaching tolower as negative values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view ExtensionOf(std::string_view path) {
    // The directory is cut off first, so that a dot in it is not taken for the extension's:
    // "/in.tif/page" gives "ge", not "tif/page".
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) return name.substr(dot + 1);
    // Without a dot only the two-letter patterns can match: "pageds" gives "ds", a Kofax DS file.
    return name.size() < 2 ? name : name.substr(name.size() - 2);
}

// A g3f file is a Zetafax file when it starts like a little-endian TIFF
// file, and a DIGI-FAX file when it carries the maker's name.
FaxFileKind ClassifyG3f(const std::string& path) {
    FileHandle file;
    if (!file.Open(path, "rb")) return kKindRaw;
    // Zeroed so that bytes a short file does not supply match neither the 0x2A nor the maker's
    // name.
    uint8_t head[18] = {};
    file.Read(head, sizeof head);
    if (head[2] == 0x2A && head[3] == 0x00) return kKindZetafax;
    if (std::memcmp(head + 1, "PC Research, Inc", 16) == 0) return kKindDigiFax;
    return kKindRaw;
}

bool BeginsWithAny(std::string_view extension, const NameList& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](std::string_view p) { return BeginsWithIgnoringCase(extension, p); });
}

}  // namespace

FaxFileKind ClassifyFile(const std::string& path) {
    const std::string_view extension = ExtensionOf(path);
    if (BeginsWithIgnoringCase(extension, kToldByContent)) return ClassifyG3f(path);
    for (const FaxFamily& family : kFaxFamilies) {
        if (BeginsWithAny(extension, family.extensions)) return family.kind;
    }
    return kKindRaw;
}

}  // namespace quillon
