// Running the independent reference tools (Ghostscript, libtiff's tools,
// netpbm) from tests, in a private temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {

bool HaveTool(const std::string& name);

// Skips the test when a tool is missing, or fails it when the build asks
// for every judge to run (QUILLON_REQUIRE_JUDGES, as CI does).
#define QUILLON_REQUIRE_TOOL(name)                                                       \
    do {                                                                                 \
        if (!::quillon::testing::HaveTool(name)) {                                       \
            if (::quillon::testing::JudgesRequired()) FAIL() << "missing tool " << name; \
            GTEST_SKIP() << "missing tool " << name;                                     \
        }                                                                                \
    } while (0)

bool JudgesRequired();

// Runs a shell command line built by the test from its own paths; true
// when it exits with 0.
bool RunCommand(const std::string& command);

struct LibtiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using LibtiffHandle = std::unique_ptr<TIFF, LibtiffCloser>;

// One page of a bilevel TIFF file as libtiff decodes it.
struct LibtiffPage {
    PixelRows rows;  // 1 = black, whatever the photometric
    int xResolution = 0;
    int yResolution = 0;
};

// Every page of the file; the pages up to one libtiff cannot read.
std::vector<LibtiffPage> LibtiffPages(const std::string& path);

}  // namespace quillon::testing
