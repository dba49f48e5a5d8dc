/*
 * Writes a file under a temporary name and gives it its real name at the end. Create must succeed
 * first; Seek and Write then work on the temporary file, and Commit renames it or falls back on
 * Abandon. A failed write or flush sets a flag that lasts until the next successful Create and
 * makes Commit refuse. The reason is kept per thread, outside the object, so it can be read after
 * the object has gone.
 */
#include "container/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "container/RemovalList.h"
#include "container/ScratchFolder.h"

namespace quillon {

namespace {

// Bytes that may still be written, counted across all threads; negative means no limit.
std::atomic<int64_t> writesLeftForTesting{-1};

thread_local std::string lastFailure;

void NoteFailure(const std::string& what, int error) {
    lastFailure = what;
    if (error != 0) lastFailure += std::string(lastFailure.empty() ? "" : ": ") + std::strerror(error);
}

// Takes `bytes` from the test allowance; false once it is spent.
bool WriteAllowed(size_t bytes) {
    int64_t left = writesLeftForTesting.load();
    // A failed exchange reloads `left`, so each pass tests the current count. With 10 left, a
    // write of 4 leaves 6; a write of 8 is then refused whole and the count drops to 0.
    while (left >= 0) {
        if (static_cast<uint64_t>(left) < bytes) {
            writesLeftForTesting.store(0);
            return false;
        }
        if (writesLeftForTesting.compare_exchange_weak(left, left - static_cast<int64_t>(bytes))) return true;
    }
    return true;
}

// "out/a.tif" becomes "out/.a.tif." and six random characters; staying in the same folder lets the
// rename replace the name without copying data.
std::string TemporaryPathFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + RandomName("." + name + ".", 6);
}

}  // namespace

bool OutputFile::Create(const std::string& path) {
    Abandon();
    lastFailure.clear();
    std::error_code error;
    if (path.empty() || path.back() == '/' || std::filesystem::is_directory(path, error)) {
        NoteFailure("it names a folder", 0);
        return false;
    }
    int createError = 0;
    for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
        temporary_ = TemporaryPathFor(path);
        // Listed before the file exists, so a signal just after its creation still finds the name.
        removalHandle_ = HoldForRemoval(temporary_, RemovalKind::kFile);
        // "x": the name must be new, so nothing planted there is written through.
        file_ = std::fopen(temporary_.c_str(), "wbx");
        if (file_ == nullptr) {
            // Saved at once, as later calls may change errno. Only a taken name earns another
            // draw; other errors end the loop.
            createError = errno;
            const bool nameTaken = createError == EEXIST;
            ReleaseFromRemoval(removalHandle_);
            removalHandle_ = -1;
            if (!nameTaken) break;
        }
    }
    if (file_ == nullptr) {
        NoteFailure("no new file can be made in its folder", createError);
        temporary_.clear();
        return false;
    }
    // The buffering has to be set before any other operation on the stream.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    path_ = path;
    failed_ = false;
    return true;
}

bool OutputFile::Seek(int64_t offset) {
    if (file_ == nullptr || offset < 0) return false;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool OutputFile::SeekToEnd() { return file_ != nullptr && std::fseek(file_, 0, SEEK_END) == 0; }

int64_t OutputFile::Tell() const { return file_ == nullptr ? -1 : std::ftell(file_); }

size_t OutputFile::Write(const void* buffer, size_t bytes) {
    if (file_ == nullptr || bytes == 0) return 0;
    if (!WriteAllowed(bytes)) {
        // Only the first failure is noted, so later ones cannot hide the cause.
        if (!failed_) NoteFailure("", ENOSPC);
        failed_ = true;
        return 0;
    }
    const size_t written = std::fwrite(buffer, 1, bytes, file_);
    if (written != bytes) {
        if (!failed_) NoteFailure("", errno);
        failed_ = true;
    }
    return written;
}

void OutputFile::Flush() {
    if (file_ != nullptr && std::fflush(file_) != 0) {
        if (!failed_) NoteFailure("", errno);
        failed_ = true;
    }
}

bool OutputFile::Commit() {
    if (file_ == nullptr) return false;
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed && !failed_) NoteFailure("", errno);
    const bool closed = std::fclose(file_) == 0;
    if (!closed && !failed_ && flushed) NoteFailure("", errno);
    // fclose ends the stream even when it reports an error, so the pointer is cleared before
    // Abandon could close it again.
    file_ = nullptr;
    bool renamed = false;
    if (!failed_ && flushed && closed) {
        renamed = std::rename(temporary_.c_str(), path_.c_str()) == 0;
        if (!renamed) NoteFailure("it cannot take its name", errno);
    }
    if (!renamed) {
        Abandon();
        return false;
    }
    ReleaseFromRemoval(removalHandle_);
    removalHandle_ = -1;
    // With both names empty, the destructor's Abandon finds nothing to remove.
    temporary_.clear();
    path_.clear();
    return true;
}

void OutputFile::Abandon() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    // Removed before the list entry is released, so a signal in between still covers it. Repeated
    // calls do no harm, since every field is reset.
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    ReleaseFromRemoval(removalHandle_);
    removalHandle_ = -1;
    temporary_.clear();
    path_.clear();
}

std::string OutputFile::LastFailure() { return lastFailure; }

void OutputFile::FailWritesAfterForTesting(int64_t bytes) { writesLeftForTesting.store(bytes < 0 ? -1 : bytes); }

}  // namespace quillon
