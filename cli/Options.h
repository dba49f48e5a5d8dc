// The command line of quillon-cli, parsed.
#pragma once

#include <string>
#include <vector>

#include "document/DetectionSettings.h"

namespace quillon::cli {

enum class Command { kNone, kHelp, kVersion, kInfo, kRender, kConvert, kDecode, kEncode, kThumbnail };

// thumbnail's box: the sizes file managers ask for (128 to 1024) and room
// either side.
inline constexpr int kMinThumbnailSize = 16;
inline constexpr int kMaxThumbnailSize = 2048;
inline constexpr int kDefaultThumbnailSize = 256;

// The image file `render` and `decode` write.
enum class ImageKind { kPbm, kPng };

// What `convert` writes: TIFF or PDF, as --format, --to (into a folder) or
// the output's extension says.
enum class ConvertOutput { kTiff, kPdf };

// What `encode` writes, by the output's extension.
enum class EncodeOutput { kUnknown, kTiff, kRawG3, kRawG4 };

// The name that stands for standard input as FILE and standard output as
// -o OUT.
inline const char* const kStandardStream = "-";

struct Options {
    Command command = Command::kNone;
    Command helpTopic = Command::kNone;  // help: the command asked about; kNone for all
    std::vector<std::string> files;
    std::string output;
    bool toStandardOutput = false;  // -o -
    // Where the copy of standard input lies once it is read, for a FILE "-"
    std::string standardInputCopy;
    DetectionSettings detection;
    bool all = false;         // info, render: every page
    bool json = false;        // info: JSON output
    int page = 1;             // render: 1-based page number
    bool split = false;       // convert: one file per page
    bool merge = false;       // convert: every FILE's pages into one output
    bool groupFour = false;   // convert to PDF: Group 3 pages re-encoded as Group 4
    bool checkDamage = true;  // convert: every page decoded to report its damaged lines
    std::string to;           // convert into a folder: "pdf" or "tiff" as given; empty when not
    ConvertOutput convertOutput = ConvertOutput::kTiff;
    bool intoFolder = false;                // convert, render: the outputs go into the folder -o names
    ImageKind imageKind = ImageKind::kPbm;  // render, decode
    // decode: headerless data of a known coding
    int coding = -1;
    int width = 0;
    int maxRows = 65535;
    int bitOrder = 1;
    bool bitOrderAuto = false;  // --bit-order auto given: no order to encode in
    // encode (coding and bit order as for decode)
    EncodeOutput encodeOutput = EncodeOutput::kUnknown;
    int k = 0;  // Group 3 2D: 0 until given, then chosen from the resolution
    bool alignEol = false;
    int xResolution = 0;  // dpi; 0 until given
    int yResolution = 0;
    // render, convert: the page turned clockwise by this many degrees (0, 90,
    // 180 or 270) and, for images, made square (equal resolutions)
    int rotation = 0;
    bool squareAspect = false;                  // --aspect square; keep is the default
    std::string format;                         // --format: the output's kind when its name does not say it
    int thumbnailSize = kDefaultThumbnailSize;  // thumbnail: -s, the longer side's most pixels
    bool thumbnailSizeGiven = false;
    // Batch runs
    std::string filesFrom;          // --files-from: a list of more FILEs; "-" standard input
    bool nullSeparated = false;     // --null: the list's names end in NUL bytes, not newlines
    int jobs = 0;                   // --jobs: convert's workers at most; 0 for every usable core
    std::string report;             // convert into a folder: the JSON Lines record of every FILE
    bool skipExisting = false;      // convert into a folder: FILEs whose outputs are newer are left
    std::string treeRoot;           // convert into a folder: outputs mirror the FILEs' folders below this
    std::string encodeOnlyOption;   // the first option of encode's own that was given
    std::string convertOnlyOption;  // the first option of convert's own that was given
};

// The whole usage, for --help and help.
std::string UsageText();
// `command`'s own part of the usage, for `help COMMAND` and `COMMAND --help`.
std::string CommandHelp(Command command);

// The file to read for the FILE `file`: the copy of standard input for "-",
// else `file` itself.
const std::string& ReadablePath(const std::string& file, const Options& options);

// The threads convert may keep busy: --jobs, else the cores this process
// may run on.
unsigned JobsOf(const Options& options);

// The kind of output `encode` writes to `path`, from its extension in any
// case: .tif and .tiff, .g3, .g4.
EncodeOutput EncodeOutputOf(const std::string& path);

// Fills `options` from the arguments after the program name; an empty
// result means success, otherwise it is the usage error to report.
std::string ParseOptions(const std::vector<std::string>& arguments, Options& options);

}  // namespace quillon::cli
