/*
 * Reads a list of file names in blocks and splits it byte by byte into the caller's vector. The
 * splitter keeps the unfinished name between blocks, so a name may straddle two reads. Reading
 * stops at the first complaint, and names finished before it stay in the vector.
 */
#include "cli/FileList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Options.h"

namespace quillon::cli {

namespace {

// Gathers the names of a list as its bytes arrive.
class ListSplitter {
public:
    ListSplitter(bool nulSeparated, std::vector<std::string>& files)
        : end_(nulSeparated ? '\0' : '\n'), files_(files) {}

    // Empty, or why the bytes are no list.
    std::string Take(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c == end_) {
                Finish();
                continue;
            }
            // Reached only in newline lists: with NUL as the separator, the test above has already
            // taken it.
            if (c == '\0') {
                return "holds a NUL byte in line " + std::to_string(lines_ + 1) +
                       "; give --null for a list of NUL-ended names";
            }
            // Tested before the byte is added, so a name of exactly 4096 bytes passes and its
            // 4097th byte is refused.
            if (name_.size() == kMaxListedName) {
                return "has a name longer than " + std::to_string(kMaxListedName) + " bytes (name " +
                       std::to_string(lines_ + 1) + "); is it a list of names?";
            }
            name_ += c;
        }
        return {};
    }

    // The last name, when the list does not end in its separator.
    void Finish() {
        if (!name_.empty()) files_.push_back(name_ == kStandardStream ? std::string("./-") : name_);
        name_.clear();
        // Empty names count too, so messages give the true line.
        ++lines_;
    }

private:
    char end_;
    std::vector<std::string>& files_;
    std::string name_;
    size_t lines_ = 0;
};

}  // namespace

std::string ReadFileList(const std::string& list, bool nulSeparated, std::vector<std::string>& files) {
    const bool standardInput = list == kStandardStream;
    std::FILE* in = standardInput ? stdin : std::fopen(list.c_str(), "rb");
    if (in == nullptr) return std::string("cannot be opened: ") + std::strerror(errno);
    ListSplitter splitter(nulSeparated, files);
    char buffer[65536];
    std::string why;
    size_t got = 0;
    while (why.empty() && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) why = splitter.Take(buffer, got);
    if (why.empty() && std::ferror(in) != 0) why = std::string("cannot be read: ") + std::strerror(errno);
    if (!standardInput) std::fclose(in);
    if (!why.empty()) return why;
    // For "a\nb" this adds b; after "a\n" the name is empty and nothing is added.
    splitter.Finish();
    return {};
}

}  // namespace quillon::cli
