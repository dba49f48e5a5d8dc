#include "cli/Streams.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction and sigset_t are POSIX, not <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace quillon::cli {

namespace {

constexpr size_t kChunkBytes = size_t{1} << 16;

std::string SystemReason() { return std::strerror(errno); }

// Holds SIGPIPE back from this thread while it writes, and takes away one
// that a write to a closed pipe raised, so the write's EPIPE is the whole
// story. Other threads keep their own mask.
class SigpipeHeld {
public:
    SigpipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&previous_, SIGPIPE) == 0) {
            const timespec none{0, 0};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
};

// Writes all of `data` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Families told by their first bytes, and the extension that makes
// ClassifyFile take the copy, which has no name of its own, as one of them.
struct LeadingBytes {
    std::string_view bytes;
    const char* extension;
};

constexpr LeadingBytes kLeadingBytes[] = {
    {{"II*\0", 4}, "tif"},
    {{"MM\0*", 4}, "tif"},
    {{"\xB1\x68\xDE\x3A", 4}, "dcx"},
    {"APF10", "apf"},
    {"BIT  FAX", "bfx"},
    {{"QLIIFAX\0", 8}, "qfx"},
    {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8}, "awd"},
    {{"\0PC Research, Inc", 17}, "g3f"},
    {{"\xFD\xCA", 2}, "ds"},
    {{"\xFF\xFF\0\x01", 4}, "ed"},
    {{"FF*\0", 4}, "fmf"},
    {"srcdocid:", "cal"},
    {"BM", "bmp"},
};

// The extension for a file starting with `head`; empty for raw data.
std::string ExtensionForHead(std::string_view head) {
    for (const LeadingBytes& lead : kLeadingBytes) {
        if (head.substr(0, lead.bytes.size()) == lead.bytes) return lead.extension;
    }
    return {};
}

// The first bytes of the file at `path`, as many as there are up to 32.
std::string HeadOf(const std::string& path) {
    char head[32] = {};
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    const ssize_t got = read(in, head, sizeof head);
    close(in);
    return got > 0 ? std::string(head, static_cast<size_t>(got)) : std::string();
}

std::string TooLong() {
    return "is longer than " + std::to_string(kMaxStandardInputBytes) +
           " bytes, more than a fax file may hold; nothing is read";
}

// A file given with "< file" tells its size at once, so a file too long is
// refused before any of it is copied.
bool KnownToBeTooLong() {
    struct stat facts {};
    return fstat(STDIN_FILENO, &facts) == 0 && S_ISREG(facts.st_mode) &&
           static_cast<uint64_t>(facts.st_size) > kMaxStandardInputBytes;
}

}  // namespace

std::string StandardInputCopy::Read() {
    if (KnownToBeTooLong()) return TooLong();
    std::string why = CopyIn();
    if (!why.empty()) return why;
    const std::string extension = ExtensionForHead(HeadOf(path_));
    if (extension.empty()) return {};
    const std::string named = path_ + "." + extension;
    if (rename(path_.c_str(), named.c_str()) != 0) return "cannot be copied to a scratch file: " + SystemReason();
    path_ = named;
    return {};
}

std::string StandardInputCopy::CopyIn() {
    if (!scratch_.ok()) return "no private scratch folder could be made";
    path_ = scratch_.File("standard-input");
    const int out = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return "cannot be copied: " + SystemReason();
    std::vector<char> buffer(kChunkBytes);
    uint64_t total = 0;
    std::string why;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = "cannot be read: " + SystemReason();
            break;
        }
        if (got == 0) break;
        total += static_cast<uint64_t>(got);
        if (total > kMaxStandardInputBytes) {
            why = TooLong();
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
            why = "cannot be copied to a scratch file: " + SystemReason();
            break;
        }
    }
    if (close(out) != 0 && why.empty()) why = "cannot be copied to a scratch file: " + SystemReason();
    return why;
}

std::string WriteToStandardOutput(const void* data, size_t size) {
    const SigpipeHeld held;
    if (!WriteAll(STDOUT_FILENO, static_cast<const char*>(data), size)) return "cannot be written: " + SystemReason();
    return {};
}

std::string WriteToStandardOutput(const std::string& text) { return WriteToStandardOutput(text.data(), text.size()); }

std::string CopyToStandardOutput(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "cannot be written: the output was not made (" + SystemReason() + ")";
    const SigpipeHeld held;
    std::vector<char> buffer(kChunkBytes);
    std::string why;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = "cannot be written: the output cannot be read back (" + SystemReason() + ")";
            break;
        }
        if (got == 0) break;
        if (!WriteAll(STDOUT_FILENO, buffer.data(), static_cast<size_t>(got))) {
            why = "cannot be written: " + SystemReason();
            break;
        }
    }
    close(in);
    return why;
}

}  // namespace quillon::cli
