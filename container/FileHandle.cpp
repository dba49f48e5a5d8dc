/*
 * Wraps one C stream that a single handle owns: a move hands it on and leaves the source empty. A
 * null pointer is the closed state, tested before the stream is used, so without a successful Open
 * positions and sizes come back as -1, transfers as 0 and seeks as false.
 */
#include "container/FileHandle.h"

namespace quillon {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // Closing first keeps the stream held so far from leaking; the self check stops a
        // self-move from closing its own file.
        Close();
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

bool FileHandle::Open(const std::string& path, const char* mode) {
    // The old file is closed even if the new one then fails to open.
    Close();
    file_ = std::fopen(path.c_str(), mode);
    return file_ != nullptr;
}

void FileHandle::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool FileHandle::Seek(int64_t offset) {
    if (file_ == nullptr || offset < 0) return false;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool FileHandle::SeekToEnd() { return file_ != nullptr && std::fseek(file_, 0, SEEK_END) == 0; }

int64_t FileHandle::Tell() const { return file_ == nullptr ? -1 : std::ftell(file_); }

int64_t FileHandle::Size() const {
    if (file_ == nullptr) return -1;
    const long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

size_t FileHandle::Read(void* buffer, size_t bytes) {
    if (file_ == nullptr || bytes == 0) return 0;
    return std::fread(buffer, 1, bytes, file_);
}

size_t FileHandle::Write(const void* buffer, size_t bytes) {
    if (file_ == nullptr || bytes == 0) return 0;
    return std::fwrite(buffer, 1, bytes, file_);
}

void FileHandle::Flush() {
    if (file_ != nullptr) std::fflush(file_);
}

}  // namespace quillon
