/*
 * Reads a folder one level deep, either to collect its fax files by name or to put a failure to
 * open it into words; the two calls share no state, and each opens the folder anew.
 */
#include "folderbar/FolderListing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "document/FaxFileKind.h"
#include "folderbar/ThumbnailRules.h"
#include "shell/TextMarks.h"

namespace quillon::folderbar {

std::vector<std::string> ListFaxFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // With this option an unreadable folder gives an empty list and no error; FolderReadProblem
    // leaves the option out and so does get the error.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // Kept apart from the loop's error, so a file that cannot be queried is skipped without
        // ending the listing.
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        const std::string name = it->path().filename().string();
        const FaxFileKind kind = ClassifyFile(it->path().string());
        if (kind == kKindRaw || kind == kKindNeverFax) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalNameLess);
    return names;
}

std::string FolderReadProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (!error) return {};
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return QT_TRANSLATE_NOOP("FolderListing", "permission denied");
    }
    if (error == std::errc::no_such_file_or_directory) return QT_TRANSLATE_NOOP("FolderListing", "it no longer exists");
    if (error == std::errc::not_a_directory) return QT_TRANSLATE_NOOP("FolderListing", "it is not a folder");
    std::string why = error.message();
    // The cast is needed because a char may be negative, which tolower does not accept.
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

}  // namespace quillon::folderbar
