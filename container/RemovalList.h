// Paths that must not outlive the process if a signal ends it part way:
// a document's scratch folder, an output still under its temporary name.
// They are kept in fixed storage that is never allocated or freed, so a
// signal handler may walk the list with async-signal-safe calls alone
// while other threads add and take away entries.
#pragma once

#include <string>

namespace quillon {

enum class RemovalKind { kFile = 1, kFolder = 2 };

// A handle on the entry, or -1 when the list is full or the path longer
// than an entry holds; such a path is then only removed the ordinary way.
int HoldForRemoval(const std::string& path, RemovalKind kind);
// The path no longer needs removing (it was removed or is now wanted).
void ReleaseFromRemoval(int handle);

// Calls `visit` with every path held: the files first, then the folders,
// so a folder's own files go before it. Allocates nothing and takes no
// lock; safe from a signal handler as long as `visit` is.
void VisitHeldForRemoval(void (*visit)(const char* path, RemovalKind kind));

}  // namespace quillon
