/*
 * Keeps a bounded list of paths in memory, oldest first, and converts it to and from the store,
 * where the numbering runs the other way. Load sets both the room and the entries, Add keeps the
 * list within that room, and Save writes both back. The lookups count from the newest end, so k =
 * 1 is the last element of the vector.
 */
#include "shell/RecentFileList.h"

#include <algorithm>
#include <cctype>

namespace quillon::shell {

namespace {

std::string Subkey(const std::string& keyPath) { return keyPath + "\\" + kRecentSubkey; }

std::string DocumentName(int n) { return "Document" + std::to_string(n); }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool RecentFileList::Load(SettingsStore& store, const std::string& keyPath) {
    const std::string key = Subkey(keyPath);
    if (!store.OpenKey(keyPath, false) || !store.OpenKey(key, false)) return false;
    const std::optional<uint32_t> count = store.ReadNumber(key, "DocumentCount");
    if (!count) return false;
    // Clamped while still unsigned, so a huge stored count becomes 16 rather than a negative int,
    // and 0 becomes 2.
    maxEntries = static_cast<int>(std::clamp<uint32_t>(*count, 2, 16));
    entries.clear();
    // Document1 is the newest, so counting down yields oldest first. Missing or overlong values
    // are skipped without leaving a gap.
    for (int n = maxEntries; n >= 1; --n) {
        const std::optional<std::string> path = store.ReadText(key, DocumentName(n));
        if (path && path->size() <= kMaxPathLength) entries.push_back(*path);
    }
    return true;
}

void RecentFileList::Save(SettingsStore& store, const std::string& keyPath) const {
    const std::string key = Subkey(keyPath);
    if (!store.OpenKey(keyPath, true) || !store.OpenKey(key, true)) return;
    store.WriteNumber(key, "DocumentCount", static_cast<uint32_t>(maxEntries));
    const int count = static_cast<int>(entries.size());
    // With three entries, Document3 gets entries[0] and Document1 gets entries[2].
    for (int n = count; n >= 1; --n) store.WriteText(key, DocumentName(n), entries[static_cast<size_t>(count - n)]);
    // Up to the largest room there can be, so no stale entry survives.
    for (int n = count + 1; n <= 16; ++n) store.DeleteValue(key, DocumentName(n));
}

void RecentFileList::Add(const std::string& path) {
    const std::string cut = path.substr(0, kMaxPathLength);
    // Compared after the cut, so an overlong path still matches the shortened form stored earlier.
    // Removing the match first also keeps a re-added path from pushing out the oldest entry.
    std::erase_if(entries, [&](const std::string& e) { return EqualIgnoringCase(e, cut); });
    if (static_cast<int>(entries.size()) >= maxEntries) entries.erase(entries.begin());
    entries.push_back(cut);
}

std::vector<std::string> RecentFileList::NewestFirst() const { return {entries.rbegin(), entries.rend()}; }

std::string RecentFileList::MenuText(int k, const std::string& path) { return "&" + std::to_string(k) + " " + path; }

std::optional<std::string> RecentFileList::Entry(int k) const {
    if (k < 1 || k > static_cast<int>(entries.size())) return std::nullopt;
    return entries[entries.size() - static_cast<size_t>(k)];
}

}  // namespace quillon::shell
