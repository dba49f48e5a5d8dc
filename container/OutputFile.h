// A file that appears under its name only when it is complete. It is
// written under a new temporary name in the same folder (".NAME.XXXXXX",
// created exclusively, with the mode any new file gets) and renamed over
// the name once every write, the flush and the close have succeeded. A
// failure, an abandoned file or a signal leaves whatever had that name as
// it was, and no temporary file behind. Renaming replaces a link of that
// name, never the file a link names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillon {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a new temporary file for `path`, abandoning any file in hand.
    // false when it cannot be made, or when `path` is a folder.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    // As for FileHandle; writes go straight to the system, so a full disk
    // shows at the write that meets it.
    bool Seek(int64_t offset);
    bool SeekToEnd();
    int64_t Tell() const;
    size_t Write(const void* buffer, size_t bytes);
    void Flush();

    // Closes the temporary file and renames it over the name. false, with
    // the temporary file removed and the name untouched, when a write, the
    // close or the rename failed.
    bool Commit();
    // Closes and removes the temporary file; the name is untouched.
    void Abandon();

    // Why the last output file of this thread that failed did so, worded to
    // follow "cannot be written: " (the system's own words, e.g. "No space
    // left on device"); empty when none has failed since this thread last
    // created one.
    static std::string LastFailure();

    // For tests: after `bytes` more bytes written by any output file, every
    // write fails as on a full disk. A negative count writes without end.
    static void FailWritesAfterForTesting(int64_t bytes);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    int removalHandle_ = -1;
    bool failed_ = false;
};

}  // namespace quillon
