/*
 * Builds an output in a temporary folder beside its destination and moves it into place with a
 * rename. Begin has to succeed first, since WriteAll and Commit refuse while folder_ is empty, and
 * Commit needs the file already written. Each step returns an empty string or the reason it
 * failed. Whatever Commit did not move is removed by the destructor or by the next Begin.
 */
#include "cli/SafeOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "container/RemovalList.h"

namespace quillon::cli {

namespace {

std::string Reason(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // The root keeps its slash: "/a.pbm" gives "/", while "out/a.pbm" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SafeOutput::SafeOutput(std::string path) : path_(std::move(path)) {}

SafeOutput::~SafeOutput() { RemoveTemporary(); }

std::string SafeOutput::Begin() {
    RemoveTemporary();
    const std::string name = NameOf(path_);
    if (name.empty()) return "names a folder, not a file";
    std::string pattern = FolderOf(path_) + "/.quillon-cli-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return Reason("cannot be written there");
    folder_ = buffer.data();
    temporary_ = folder_ + "/" + name;
    removalHandle_ = HoldForRemoval(folder_, RemovalKind::kFolder);
    return {};
}

std::string SafeOutput::WriteAll(const void* data, size_t size) {
    if (folder_.empty()) return "cannot be written";
    // O_EXCL makes a second WriteAll after the same Begin fail, as the file is already there.
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Reason("cannot be written");
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = Reason("cannot be written in full");
            close(fd);
            return why;
        }
        // A write may take only part of the data; the loop goes on from the first byte not yet
        // written.
        p += n;
        size -= static_cast<size_t>(n);
    }
    if (close(fd) != 0) return Reason("cannot be written in full");
    return {};
}

std::string SafeOutput::Commit() {
    if (folder_.empty()) return "cannot be written";
    // The data reaches the disk before the name points at it, so a crash
    // leaves the old file or the new one, never a part.
    const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Reason("cannot be written");
    const bool synced = fsync(fd) == 0;
    // The reason is built before close, which may change errno.
    std::string syncError = synced ? std::string() : Reason("cannot be written in full");
    close(fd);
    if (!synced) return syncError;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return Reason("cannot be replaced");
    temporary_.clear();
    rmdir(folder_.c_str());
    folder_.clear();
    // The folder leaves the list only after rmdir, so a signal before that still finds it there.
    ReleaseFromRemoval(removalHandle_);
    removalHandle_ = -1;
    return {};
}

void SafeOutput::RemoveTemporary() {
    // The file goes first, because rmdir removes only an empty folder.
    if (!temporary_.empty()) unlink(temporary_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
    temporary_.clear();
    folder_.clear();
    ReleaseFromRemoval(removalHandle_);
    removalHandle_ = -1;
}

}  // namespace quillon::cli
