/*
 * Makes a folder of its own for scratch files and deletes it with its contents on destruction. An
 * empty path_ marks failure: the constructor leaves it so after 16 failed tries, and the
 * destructor then does nothing.
 */
#include "document/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace quillon {

namespace fs = std::filesystem;

namespace {

fs::path BaseFolder() {
    std::error_code error;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && fs::is_directory(runtime, error)) return runtime;
    // This call resets error, so a failed check of the runtime folder does not carry over.
    const fs::path temp = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temp;
}

std::string RandomName() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device entropy;
    std::string name = "quillon-";
    for (int i = 0; i < 16; ++i) name += kDigits[entropy() % 36];
    return name;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    const fs::path base = BaseFolder();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = base / RandomName();
        std::error_code error;
        // create_directory fails on anything already there, a planted link
        // included, so the folder is always our own.
        if (!fs::create_directory(candidate, error) || error) continue;
        // The umask had a say in the mode at creation; replace sets it to owner-only whatever that
        // gave.
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error) {
            fs::remove(candidate, error);
            continue;
        }
        path_ = candidate.string();
        return;
    }
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Needs a folder that was made: with an empty path_, "part0.tif" would become "/part0.tif".
std::string ScratchFolder::File(const std::string& name) const { return path_ + "/" + name; }

}  // namespace quillon
