#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "codec/FileHandle.h"
#include "document/FaxFileKind.h"

namespace quillon {

namespace {

struct ExtensionRule {
    std::array<std::string_view, 8> patterns;
    FaxFileKind kind;
};

// Checked in order; a pattern matches when the extension begins with it,
// so "tiff" and "tifx" match "tif" and "dsx" matches "ds".
constexpr FaxFileKind kByContent = 1000;
constexpr ExtensionRule kRules[] = {
    {{"tif", "tiff"}, kKindTiff},
    {{"fmf"}, kKindFaxwizard},
    {{"fxd", "fxm", "fxr", "fxs"}, kKindWinFax},
    {{"awd"}, kKindAwd},
    {{"apf"}, kKindApf},
    {{"bfx"}, kKindBitware},
    {{"dcx"}, kKindDcx},
    {{"bmp"}, kKindBmp},
    {{"cal", "cg4", "gp4", "img", "mil", "oda", "ras", "cals"}, kKindCals},
    {{"ig4"}, kKindIg4},
    {{"qfx"}, kKindQuickLink},
    {{"g3n"}, kKindZetafax},
    {{"g3f"}, kByContent},
    {{"ds"}, kKindKofaxDs},
    {{"ed"}, kKindXeroxEd},
    {{"qln"}, kKindQlnFax},
    {{"sys", "dll", "bat", "lnk", "txt", "zip", "rar", "db"}, kKindNeverFax},
};

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view ExtensionOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) return name.substr(dot + 1);
    return name.size() < 2 ? name : name.substr(name.size() - 2);
}

// A g3f file is a Zetafax file when it starts like a little-endian TIFF
// file, and a DIGI-FAX file when it carries the maker's name.
FaxFileKind ClassifyG3f(const std::string& path) {
    FileHandle file;
    if (!file.Open(path, "rb")) return kKindRaw;
    uint8_t head[18] = {};
    file.Read(head, sizeof head);
    if (head[2] == 0x2A && head[3] == 0x00) return kKindZetafax;
    if (std::memcmp(head + 1, "PC Research, Inc", 16) == 0) return kKindDigiFax;
    return kKindRaw;
}

}  // namespace

FaxFileKind ClassifyFile(const std::string& path) {
    const std::string_view extension = ExtensionOf(path);
    for (const ExtensionRule& rule : kRules) {
        const bool matches = std::any_of(rule.patterns.begin(), rule.patterns.end(),
                                         [&](std::string_view p) { return BeginsWithIgnoringCase(extension, p); });
        if (!matches) continue;
        return rule.kind == kByContent ? ClassifyG3f(path) : rule.kind;
    }
    return kKindRaw;
}

std::string_view FaxFileKindName(FaxFileKind kind) {
    switch (kind) {
        case kKindRaw: return "raw CCITT fax data";
        case kKindApf: return "APRO APF";
        case kKindAwd: return "Microsoft AWD";
        case kKindBitware: return "Bitware BFX";
        case kKindBmp: return "BMP bitmap";
        case kKindCals: return "CALS Group IV";
        case kKindDcx: return "DCX";
        case kKindKofaxDs: return "Kofax DS";
        case kKindXeroxEd: return "Xerox EDMICS MMR";
        case kKindFaxwizard: return "Faxwizard FMF";
        case kKindWinFax: return "WinFax";
        case kKindDigiFax: return "DIGI-FAX G3F";
        case kKindIg4: return "Image Systems IG4";
        case kKindQuickLink: return "QuickLink QFX";
        case kKindTiff: return "TIFF";
        case kKindZetafax: return "Zetafax";
        case kKindQlnFax: return "QLN-FAX";
        case kKindNeverFax: return "not a fax file";
        default: return "raw CCITT fax data";
    }
}

}  // namespace quillon
