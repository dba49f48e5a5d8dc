// Standard input as a FILE ("-") and standard output as -o OUT ("-").
// The readers seek, so standard input (a pipe as well) is first copied
// whole into a private scratch folder; an output for standard output is
// made whole in a scratch file first, so a failure sends no half file.
#pragma once

#include <cstdint>
#include <string>

#include "container/ScratchFolder.h"

namespace quillon::cli {

// The longest standard input read: the readers address a file with 32-bit
// offsets and sizes, so a longer file could not be read whole anyway.
inline constexpr uint64_t kMaxStandardInputBytes = UINT32_MAX;

// How standard input is named in messages.
inline const char* const kStandardInputName = "standard input";
inline const char* const kStandardOutputName = "standard output";

// Standard input, copied into a private scratch folder that lives as long
// as this object.
class StandardInputCopy {
public:
    // Copies standard input to its end. Empty on success, else why not.
    // A family with a mark in its first bytes (TIFF, DCX, APF, Bitware,
    // QuickLink, AWD, DIGI-FAX, Kofax DS, Xerox EDMICS, Faxwizard, CALS,
    // BMP) is kept under that family's extension, as files are classified
    // by their names; anything else (WinFax, QLN-FAX, IG4) is raw data.
    std::string Read();
    const std::string& path() const { return path_; }

private:
    std::string CopyIn();

    ScratchFolder scratch_;
    std::string path_;
};

// Writes all `size` bytes to standard output. Empty on success, else why
// not (a closed pipe, a full disk). A closed pipe gives a message, not the
// SIGPIPE that would end the process.
std::string WriteToStandardOutput(const void* data, size_t size);
std::string WriteToStandardOutput(const std::string& text);

// Copies the file at `path` to standard output; empty, or why not.
std::string CopyToStandardOutput(const std::string& path);

}  // namespace quillon::cli
