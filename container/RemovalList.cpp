#include "container/RemovalList.h"

#include <array>
#include <atomic>
#include <cstring>

namespace quillon {

namespace {

constexpr size_t kEntries = 512;
constexpr size_t kPathBytes = 4096;

// kFree: unused; kFilling: one thread writes or clears the path and no
// one else reads it; otherwise the entry holds a path of that kind.
constexpr int kFree = 0;
constexpr int kFilling = -1;

struct Entry {
    std::atomic<int> state{kFree};
    std::atomic<unsigned> uses{0};  // grows with every hold, so a reader sees reuse
    char path[kPathBytes];
};

// Constant-initialized to zeros, so the 2 MB lie in zero pages the
// system maps on first touch: a dynamic initializer would write all of
// them at every start, a cost to every short command.
constinit std::array<Entry, kEntries> entries{};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the entries' states");

}  // namespace

int HoldForRemoval(const std::string& path, RemovalKind kind) {
    if (path.empty() || path.size() >= kPathBytes) return -1;
    for (size_t i = 0; i < kEntries; ++i) {
        int expected = kFree;
        if (!entries[i].state.compare_exchange_strong(expected, kFilling)) continue;
        entries[i].uses.fetch_add(1);
        std::memcpy(entries[i].path, path.c_str(), path.size() + 1);
        entries[i].state.store(static_cast<int>(kind));
        return static_cast<int>(i);
    }
    return -1;
}

void ReleaseFromRemoval(int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= kEntries) return;
    entries[static_cast<size_t>(handle)].state.store(kFree);
}

// Another thread may release an entry and hold it again for a new path
// while it is read; a copy is only used when the entry held the same
// path from before the copy to after it.
void VisitHeldForRemoval(void (*visit)(const char* path, RemovalKind kind)) {
    static char copy[kPathBytes];
    for (RemovalKind kind : {RemovalKind::kFile, RemovalKind::kFolder}) {
        for (Entry& entry : entries) {
            const unsigned uses = entry.uses.load();
            if (entry.state.load() != static_cast<int>(kind)) continue;
            std::memcpy(copy, entry.path, kPathBytes);
            copy[kPathBytes - 1] = '\0';
            if (entry.state.load() != static_cast<int>(kind) || entry.uses.load() != uses) continue;
            visit(copy, kind);
        }
    }
}

}  // namespace quillon
