/*
 * Carries the folder bar's three settings to and from the caller's store; either direction gives
 * up without a report when the program's key or the subkey cannot be opened.
 */
#include "shell/FolderBarSettings.h"

#include "shell/CommandIds.h"

namespace quillon::shell {

namespace {

std::string Subkey(const std::string& programKey) { return programKey + "\\" + kFolderBarSubkey; }

bool IsSizeCommand(uint32_t id) {
    return id == kCmdSmallThumbnail || id == kCmdNormalThumbnail || id == kCmdLargeThumbnail;
}

}  // namespace

void FolderBarSettings::Load(SettingsStore& store, const std::string& programKey) {
    const std::string key = Subkey(programKey);
    if (!store.OpenKey(programKey, false) || !store.OpenKey(key, false)) return;
    if (const auto folder = store.ReadText(key, "Last Folder")) lastFolder = *folder;
    // Checked while still unsigned, so the cast only meets one of the three command ids.
    if (const auto size = store.ReadNumber(key, "Thumbnail Size"); size && IsSizeCommand(*size)) {
        sizeCommand = static_cast<int>(*size);
    }
    if (const auto grey = store.ReadNumber(key, "Grey Levels")) greyLevels = *grey != 0;
}

void FolderBarSettings::Save(SettingsStore& store, const std::string& programKey) const {
    const std::string key = Subkey(programKey);
    if (!store.OpenKey(programKey, true) || !store.OpenKey(key, true)) return;
    // Load keeps its default for an absent value, so deleting stops an earlier folder from coming
    // back.
    if (lastFolder.empty()) {
        store.DeleteValue(key, "Last Folder");
    } else {
        store.WriteText(key, "Last Folder", lastFolder);
    }
    // 0, the unset default, is written as the small command, which Load accepts.
    store.WriteNumber(key, "Thumbnail Size",
                      static_cast<uint32_t>(sizeCommand == 0 ? static_cast<int>(kCmdSmallThumbnail) : sizeCommand));
    store.WriteNumber(key, "Grey Levels", greyLevels ? 1 : 0);
}

}  // namespace quillon::shell
