#include "cli/SignalCleanup.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction and sigset_t are POSIX, not <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "container/RemovalList.h"

namespace quillon::cli {

namespace {

// The record getdents64 fills, as the kernel lays it out.
struct DirectoryRecord {
    uint64_t inode;
    int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes the files in `folder` (scratch folders hold no folders), then
// the folder. Only system calls a signal handler may make: the usual
// directory reading allocates.
void EmptyAndRemoveFolder(const char* folder) {
    static char records[8192];
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, records, sizeof records);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* record = reinterpret_cast<const DirectoryRecord*>(records + at);
            if (!IsDotOrDotDot(record->name)) unlinkat(fd, record->name, 0);
            at += record->length;
        }
    }
    close(fd);
    rmdir(folder);
}

void RemoveHeld(const char* path, RemovalKind kind) {
    if (kind == RemovalKind::kFile) {
        unlink(path);
    } else {
        EmptyAndRemoveFolder(path);
    }
}

void OnSignal(int number) {
    VisitHeldForRemoval(RemoveHeld);
    // SA_RESETHAND has put the default action back: the signal raised
    // again ends the process the way the sender meant.
    raise(number);
}

}  // namespace

void RemoveScratchOnSignals() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, number);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        struct sigaction previous = {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

}  // namespace quillon::cli
