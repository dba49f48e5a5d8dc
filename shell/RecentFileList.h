// The list of recently opened files: the one thing the program keeps
// between runs. Stored in the per-user settings under a key path, subkey
// "Recent Document List", as "DocumentCount" (the room) and "Document1"
// (the newest) to "DocumentN".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/SettingsStore.h"

namespace quillon::shell {

inline constexpr const char* kRecentSubkey = "Recent Document List";

class RecentFileList {
public:
    static constexpr int kDefaultMaxEntries = 12;
    static constexpr size_t kMaxPathLength = 259;
    // Recent paths longer than this cannot be opened from the menu.
    static constexpr size_t kMaxOpenablePathLength = 257;

    // Replaces the list with the stored one; false (list unchanged) when
    // nothing is stored.
    bool Load(SettingsStore& store, const std::string& keyPath);
    void Save(SettingsStore& store, const std::string& keyPath) const;
    // The path becomes the newest entry; an entry equal to it ignoring case
    // goes, and so does the oldest when the list is full.
    void Add(const std::string& path);

    // Entries newest first, as the menu shows them.
    std::vector<std::string> NewestFirst() const;
    // The menu text of the k-th newest entry (from 1): "&k path".
    static std::string MenuText(int k, const std::string& path);
    // The k-th newest entry, if any.
    std::optional<std::string> Entry(int k) const;

    int maxEntries = kDefaultMaxEntries;
    std::vector<std::string> entries;  // oldest first
};

}  // namespace quillon::shell
