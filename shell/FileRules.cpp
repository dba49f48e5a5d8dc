#include "shell/FileRules.h"

#include <cctype>

#include "document/FaxFamilies.h"

namespace quillon::shell {

namespace {

std::vector<std::string_view> Listed(const NameList& names) {
    std::vector<std::string_view> listed;
    for (std::string_view name : names) {
        if (name.empty()) break;
        listed.push_back(name);
    }
    return listed;
}

// Every family's extensions first, then each family that has an entry of
// its own, then every file.
std::vector<FileFilter> MakeOpenFileFilters() {
    std::vector<FileFilter> filters = {{QT_TRANSLATE_NOOP("FileFilters", "Known fax files"), KnownFaxExtensions()}};
    for (const FaxFamily& family : kFaxFamilies) {
        if (!family.openFilter.empty()) filters.push_back({family.openFilter, Listed(family.filterExtensions)});
    }
    filters.push_back({QT_TRANSLATE_NOOP("FileFilters", "All files"), {}});
    return filters;
}

}  // namespace

const std::vector<FileFilter>& OpenFileFilters() {
    static const std::vector<FileFilter> kFilters = MakeOpenFileFilters();
    return kFilters;
}

std::string FilterPattern(const FileFilter& filter) {
    if (filter.extensions.empty()) return "*.*";
    std::string pattern;
    for (std::string_view e : filter.extensions) {
        // The separator goes before every entry but the first, so none trails.
        if (!pattern.empty()) pattern += ";";
        pattern += "*.";
        pattern += e;
    }
    return pattern;
}

namespace {

// Where the file name starts: after the last "/".
size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// Only the name's dots: a dot in a folder's name made "_" would name a
// folder that is not there.
std::string ProposedTiffName(const std::string& currentPath) {
    std::string name = currentPath;
    for (size_t i = NameStart(name); i < name.size(); ++i) {
        if (name[i] == '.') name[i] = '_';
    }
    return name;
}

const std::vector<std::string>& SaveAsFilters() {
    static const std::vector<std::string> kFilters = {kSaveTiffFilter, kSavePdfFilter};
    return kFilters;
}

std::string DefaultSuffixOf(const std::string& filter) { return filter == kSavePdfFilter ? "pdf" : "tif"; }

SaveAsCheck CheckSaveAsPath(const std::string& chosen, int currentKind, std::string& output, bool turned) {
    const size_t dot = chosen.find_last_of('.');
    if (dot == std::string::npos || dot < NameStart(chosen)) return SaveAsCheck::kNoExtension;
    // Only the three-letter extensions, in any letter case. The name is
    // kept as the user typed it: file names are case-sensitive here, so
    // "out.tif" made "out.TIF" would be another file than the one the save
    // dialog asked about.
    std::string extension = chosen.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension == ".PDF") {
        output = chosen;
        return SaveAsCheck::kConvertToPdf;
    }
    if (currentKind == 16 && !turned) return SaveAsCheck::kAlreadyTiff;
    if (extension != ".TIF") return SaveAsCheck::kWrongExtension;
    output = chosen;
    return SaveAsCheck::kConvert;
}

// In-between values fall to the lower entry: 350 gives position 1, which HorizontalResolutionAt
// turns back into 300. Below 200 still gives 0.
int HorizontalResolutionPosition(int x) { return x < 300 ? 0 : x < 400 ? 1 : 2; }
int VerticalResolutionPosition(int y) { return y < 200 ? 0 : y < 300 ? 1 : y < 400 ? 2 : 3; }
// Positions are not range-checked here or in VerticalResolutionAt, so callers must pass a valid
// list index.
int HorizontalResolutionAt(int position) { return 200 + 100 * position; }
int VerticalResolutionAt(int position) { return 100 + 100 * position; }

}  // namespace quillon::shell
