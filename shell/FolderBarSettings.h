// What the folder bar keeps between runs: the folder last listed, the
// thumbnail size and the way pages are drawn, under the program's key in
// a "Folder Bar" subkey beside the recent document list.
#pragma once

#include <string>

#include "shell/SettingsStore.h"

namespace quillon::shell {

inline constexpr const char* kFolderBarSubkey = "Folder Bar";

struct FolderBarSettings {
    std::string lastFolder;
    // One of the three size commands; anything else read is the small one.
    int sizeCommand = 0;
    bool greyLevels = false;

    // Whatever is missing or out of range keeps its default.
    void Load(SettingsStore& store, const std::string& programKey);
    void Save(SettingsStore& store, const std::string& programKey) const;
};

}  // namespace quillon::shell
