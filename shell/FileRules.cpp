#include "shell/FileRules.h"

#include <cctype>

namespace quillon::shell {

const std::vector<FileFilter>& OpenFileFilters() {
    static const std::vector<FileFilter> kFilters = {
        {"Known fax files",
         {"tif", "tiff", "fmf", "fxd", "fxm", "fxr", "fxs", "dcx", "qfx", "img", "mil", "cal", "cg4",
          "cals", "gp4", "ras", "oda", "awd", "bfx", "apf", "g3f", "g3n", "bmp", "ds", "ed", "ig4",
          "qln", "fax", "raw", "g3", "g31d", "g32d", "g4", "mh", "mr", "mmr", "001", "002"}},
        {"TIF fax files (*.tif;*.tiff)", {"tif", "tiff"}},
        {"Faxwizard fax files (*.fmf)", {"fmf"}},
        {"WinFax files (*.fxd;*.fxm;*.fxr;*.fxs)", {"fxd", "fxm", "fxr", "fxs"}},
        {"APRO apf files (*.apf)", {"apf"}},
        {"MS fax files (*.awd)", {"awd"}},
        {"Bitware fax files (*.bfx)", {"bfx"}},
        {"Bitmap B&W fax files (*.bmp)", {"bmp"}},
        {"DCX fax files (*.dcx)", {"dcx"}},
        {"CALS Group IV files(*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)",
         {"img", "cal", "cg4", "cals", "gp4", "mil", "oda", "ras"}},
        {"DIGI-FAX G3F files (*.g3f)", {"g3f"}},
        {"Image Systems G4 files (*.ig4)", {"ig4"}},
        {"QuickLink files (*.qfx)", {"qfx"}},
        {"Zetafax fax files (*.g3f;*.g3n)", {"g3f", "g3n"}},
        {"Kofax DS files (*.DS)", {"DS"}},
        {"Xerox edmics-mmr files (*.ED)", {"ED"}},
        {"QLN-FAX files (*.QLN)", {"QLN"}},
        {"Raw fax files (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)",
         {"raw", "fax", "g3", "g31d", "g32d", "g4", "mr", "mmr", "001"}},
        {"All files", {}},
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
