// A file opened for binary reading or writing, closed when the handle
// goes. Offsets are 64-bit; reads and writes report how much they moved.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillon {

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // mode as for fopen: "rb" to read, "wb" to create or truncate, "r+b"
    // to update. false when the file cannot be opened.
    bool Open(const std::string& path, const char* mode);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    bool Seek(int64_t offset);
    bool SeekToEnd();
    int64_t Tell() const;
    // The size of the file; the position is kept.
    int64_t Size() const;

    // Bytes actually read or written.
    size_t Read(void* buffer, size_t bytes);
    size_t Write(const void* buffer, size_t bytes);
    // true only when all `bytes` could be read.
    bool ReadExact(void* buffer, size_t bytes) { return Read(buffer, bytes) == bytes; }
    bool ReadAt(int64_t offset, void* buffer, size_t bytes) { return Seek(offset) && ReadExact(buffer, bytes); }
    void Flush();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace quillon
