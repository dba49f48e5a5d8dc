#include "container/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "container/RemovalList.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kGroupOrOthers = fs::perms::group_all | fs::perms::others_all;

// The runtime folder is only used as the freedesktop rules describe it: a
// real folder (not a link to one), closed to everyone but its owner. One
// that is not ours cannot be written into, and is left for the next base.
bool IsPrivateFolder(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    return !error && fs::is_directory(status) && (status.permissions() & kGroupOrOthers) == fs::perms::none;
}

std::vector<fs::path> BaseFolders() {
    std::vector<fs::path> bases;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime)) bases.emplace_back(runtime);
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    bases.push_back(!error && temp.is_absolute() ? temp : fs::path("/tmp"));
    return bases;
}

// Makes `candidate` as a new folder of our own, closed to everyone else.
// The folder is new because creating it fails on anything already there,
// a planted link included. Until its mode is set it is as open as the
// umask lets it be, so a folder that is not empty once it is closed had a
// visitor, and is given up.
bool MakePrivateFolder(const fs::path& candidate) {
    std::error_code error;
    if (!fs::create_directory(candidate, error) || error) return false;
    fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!error && IsPrivateFolder(candidate) && fs::is_empty(candidate, error) && !error) return true;
    fs::remove_all(candidate, error);
    return false;
}

}  // namespace

std::string RandomName(const std::string& prefix, int letters) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // A draw from random_device may be an rdseed, which some virtual
    // machines make slow enough to be a quarter of converting a small fax:
    // each 32-bit draw gives six letters, as 36^6 < 2^32.
    constexpr int kLettersPerDraw = 6;
    std::random_device entropy;
    std::string name = prefix;
    uint32_t draw = 0;
    for (int i = 0; i < letters; ++i) {
        if (i % kLettersPerDraw == 0) draw = entropy();
        name += kDigits[draw % 36];
        draw /= 36;
    }
    return name;
}

ScratchFolder::ScratchFolder() {
    for (const fs::path& base : BaseFolders()) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const fs::path candidate = base / RandomName("quillon-", 16);
            if (!MakePrivateFolder(candidate)) continue;
            path_ = candidate.string();
            removalHandle_ = HoldForRemoval(path_, RemovalKind::kFolder);
            return;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    // remove_all removes links inside the folder, never what they name.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    ReleaseFromRemoval(removalHandle_);
}

std::string ScratchFolder::File(const std::string& name) const { return path_ + "/" + name; }

}  // namespace quillon
