// An output file that appears under its name only once it is complete:
// it is written in a private folder made beside it (so on the same file
// system, and closed to others while it is written), then renamed over
// the name. A failed or abandoned output leaves the name as it was.
#pragma once

#include <string>

namespace quillon::cli {

class SafeOutput {
public:
    explicit SafeOutput(std::string path);
    ~SafeOutput();  // removes what was not committed
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Makes the private folder. Empty on success, else why the output
    // cannot be written there.
    std::string Begin();
    // Where to write; it does not exist yet.
    const std::string& temporaryPath() const { return temporary_; }
    // Writes `size` bytes to the temporary file (which it creates).
    std::string WriteAll(const void* data, size_t size);
    // Flushes the temporary file to disk and renames it over the output.
    // Empty on success, else why not; the output is then untouched.
    std::string Commit();

private:
    void RemoveTemporary();

    std::string path_;
    std::string folder_;      // the private folder, while it exists
    std::string temporary_;   // the file in it
    int removalHandle_ = -1;  // the folder on the list a signal handler empties
};

}  // namespace quillon::cli
