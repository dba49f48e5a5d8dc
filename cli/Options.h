// The command line of quillon-cli, parsed.
#pragma once

#include <string>
#include <vector>

#include "document/DetectionSettings.h"

namespace quillon::cli {

enum class Command { kNone, kHelp, kInfo, kRender, kConvert, kDecode };

struct Options {
    Command command = Command::kNone;
    std::vector<std::string> files;
    std::string output;
    DetectionSettings detection;
    bool all = false;    // info, render: every page
    bool json = false;   // info: JSON output
    int page = 1;        // render: 1-based page number
    bool split = false;  // convert: one file per page
    // decode: headerless data of a known coding
    int coding = -1;
    int width = 0;
    int maxRows = 65535;
    int bitOrder = 1;
};

extern const char* const kUsage;

// Fills `options` from the arguments after the program name; an empty
// result means success, otherwise it is the usage error to report.
std::string ParseOptions(const std::vector<std::string>& arguments, Options& options);

}  // namespace quillon::cli
