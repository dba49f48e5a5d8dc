#include "shell/FileRules.h"

#include <cctype>

namespace quillon::shell {

const std::vector<FileFilter>& OpenFileFilters() {
    static const std::vector<FileFilter> kFilters = {
        {QT_TRANSLATE_NOOP("FileFilters", "Known fax files"),
         {"tif",  "tiff", "fmf", "fxd", "fxm",  "fxr",  "fxs", "dcx", "qfx", "img", "mil", "cal", "cg4",
          "cals", "gp4",  "ras", "oda", "awd",  "bfx",  "apf", "g3f", "g3n", "bmp", "ds",  "ed",  "ig4",
          "qln",  "fax",  "raw", "g3",  "g31d", "g32d", "g4",  "mh",  "mr",  "mmr", "001", "002"}},
        {QT_TRANSLATE_NOOP("FileFilters", "TIF fax files (*.tif;*.tiff)"), {"tif", "tiff"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Faxwizard fax files (*.fmf)"), {"fmf"}},
        {QT_TRANSLATE_NOOP("FileFilters", "WinFax files (*.fxd;*.fxm;*.fxr;*.fxs)"), {"fxd", "fxm", "fxr", "fxs"}},
        {QT_TRANSLATE_NOOP("FileFilters", "APRO apf files (*.apf)"), {"apf"}},
        {QT_TRANSLATE_NOOP("FileFilters", "MS fax files (*.awd)"), {"awd"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Bitware fax files (*.bfx)"), {"bfx"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Bitmap B&W fax files (*.bmp)"), {"bmp"}},
        {QT_TRANSLATE_NOOP("FileFilters", "DCX fax files (*.dcx)"), {"dcx"}},
        {QT_TRANSLATE_NOOP("FileFilters", "CALS Group IV files(*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)"),
         {"img", "cal", "cg4", "cals", "gp4", "mil", "oda", "ras"}},
        {QT_TRANSLATE_NOOP("FileFilters", "DIGI-FAX G3F files (*.g3f)"), {"g3f"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Image Systems G4 files (*.ig4)"), {"ig4"}},
        {QT_TRANSLATE_NOOP("FileFilters", "QuickLink files (*.qfx)"), {"qfx"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Zetafax fax files (*.g3f;*.g3n)"), {"g3f", "g3n"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Kofax DS files (*.DS)"), {"DS"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Xerox edmics-mmr files (*.ED)"), {"ED"}},
        {QT_TRANSLATE_NOOP("FileFilters", "QLN-FAX files (*.QLN)"), {"QLN"}},
        {QT_TRANSLATE_NOOP("FileFilters", "Raw fax files (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)"),
         {"raw", "fax", "g3", "g31d", "g32d", "g4", "mr", "mmr", "001"}},
        {QT_TRANSLATE_NOOP("FileFilters", "All files"), {}},
    };
    return kFilters;
}

std::string FilterPattern(const FileFilter& filter) {
    if (filter.extensions.empty()) return "*.*";
    std::string pattern;
    for (std::string_view e : filter.extensions) {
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

int HorizontalResolutionPosition(int x) { return x < 300 ? 0 : x < 400 ? 1 : 2; }
int VerticalResolutionPosition(int y) { return y < 200 ? 0 : y < 300 ? 1 : y < 400 ? 2 : 3; }
int HorizontalResolutionAt(int position) { return 200 + 100 * position; }
int VerticalResolutionAt(int position) { return 100 + 100 * position; }

}  // namespace quillon::shell
