/*
 * Builds the wording for files that cannot be opened, shown or converted. WhyNoPage draws on
 * WhyNotOpened and PageProblemText, and ConvertReason on CannotBeWritten, so a changed phrase
 * shows up in the longer messages too.
 */
#include "document/Reasons.h"

#include "container/OutputFile.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace quillon {

std::string WhyNotOpenable(const std::string& path, FaxFileKind kind) {
    if (kind == kKindNeverFax) return "is not a fax file";
    std::error_code error;
    // With an error_code a failed query does not throw and counts as no folder, so a missing path
    // passes here and is left for WhyNotOpened to explain.
    if (std::filesystem::is_directory(path, error)) return "is a folder";
    return {};
}

std::string PageProblemText(const FaxDocument& document, int index) {
    const std::string why = document.PageProblem(index);
    // Indexes start at 0 and page numbers at 1: index 0 gives "page 1 is ...".
    return why.empty() ? why : "page " + std::to_string(index + 1) + " is " + why;
}

// Why a file that is not a folder cannot be opened, as far as the
// standard library can tell.
std::string WhyNotOpened(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "cannot be opened: there is no such file";
    if (!std::ifstream(path, std::ios::binary).is_open()) return "cannot be opened: the file cannot be read";
    return "cannot be opened";
}

std::string WhyNoPage(const FaxDocument& document, FaxFileKind kind, int openResult) {
    if (openResult < 0) return WhyNotOpened(document.sourcePath());
    if (document.HasImage()) return {};
    const std::string opening = document.OpenProblem();
    // A problem with the whole file comes before one with a page; without it only the first page
    // is asked.
    const std::string why = opening.empty() ? PageProblemText(document, 0) : opening;
    return "holds no decodable page (" + std::string(FaxFileKindName(kind)) + ")" + (why.empty() ? "" : ": " + why);
}

std::string CannotBeWritten() {
    // This is the latest failure of an output, so ask before another output fails.
    const std::string why = OutputFile::LastFailure();
    return why.empty() ? "cannot be written" : "cannot be written: " + why;
}

std::string ConvertReason(int result, FaxFileKind kind) {
    const bool awd = kind == kKindAwd;
    switch (result) {
        case kConvertOntoSource: return "the output would overwrite the file itself";
        case kConvertCannotWrite: return "the output " + CannotBeWritten();
        case kConvertNoPage: return "no page of it could be written; no output was made";
        // For AWD, -2 and -3 are CopyTiff's results on the intermediate TIFF file, so the wording
        // names the converted file.
        case -2: return awd ? "the converted AWD file holds no page" : "holds no page to convert";
        case -3:
            return awd ? "a page of the converted AWD file cannot be read"
                       : "a page of this " + std::string(FaxFileKindName(kind)) + " file cannot be read";
        default: return "cannot be converted";
    }
}

}  // namespace quillon
