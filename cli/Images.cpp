#include "cli/Images.h"

#include <cctype>

#include "cli/ImageWriters.h"

namespace quillon::cli {

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

bool WriteImage(const BilevelPage& page, const std::string& path) {
    return EndsWithIgnoringCase(path, ".png") ? WritePng(page, path) : WritePbm(page, path);
}

}  // namespace quillon::cli
