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
#define QUILLON_REQUIRE_TOOL(name)                                                         \
    do {                                                                                   \
        if (!::quillon::testing::HaveTool(name)) {                                         \
            if (::quillon::testing::JudgesRequired()) FAIL() << "missing tool " << (name); \
            GTEST_SKIP() << "missing tool " << (name);                                     \
        }                                                                                  \
    } while (0)

bool JudgesRequired();

// Runs a shell command line built by the test from its own paths; true
// when it exits with 0.
bool RunCommand(const std::string& command);

struct LibtiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using LibtiffHandle = std::unique_ptr<TIFF, LibtiffCloser>;

// One page of a bilevel TIFF file as libtiff decodes it, with the fields
// the judges compare.
struct LibtiffPage {
    PixelRows rows;  // 1 = black, whatever the photometric; up to a row libtiff cannot read
    uint32_t width = 0;
    uint32_t length = 0;  // ImageLength, which `rows` may fall short of
    uint16_t compression = 0;
    uint16_t fillOrder = 0;       // 1 when the file leaves it out
    uint32_t t4Options = 0;       // Group 3 pages only
    uint16_t resolutionUnit = 0;  // 0 when the file leaves it out
    float xResolution = 0;
    float yResolution = 0;
    std::vector<uint8_t> strips;  // the coded bytes of every strip, end to end
};

// Every page of the file.
std::vector<LibtiffPage> LibtiffPages(const std::string& path);

// The rows of the directory `tiff` is at, 1 = black whatever the
// photometric, up to one libtiff cannot read.
PixelRows LibtiffRows(TIFF* tiff);

// The pages, and the complaints libtiff made reading them: every error and
// every warning (such as a premature end of the coded rows) but the note
// about T4Options on pages that are not Group 3.
std::vector<LibtiffPage> LibtiffPagesCountingComplaints(const std::string& path, int& complaints);

// The coded bytes of the one strip of a TIFF file's first page (not
// chopped into pieces, as libtiff otherwise does with large plain strips);
// empty when the page has more strips.
std::vector<uint8_t> RawStrip(const std::string& path);

// tiffinfo reads the file (with -D, its data too) without a complaint but
// the note about T4Options beside a compression that is not Group 3.
bool TiffinfoIsQuiet(const std::string& path, bool decodeData = false);

std::vector<uint8_t> ReversedBits(std::vector<uint8_t> bytes);

// One page of a drawing made by a Ghostscript TIFF device as a single
// strip: its coded bytes and libtiff's rows.
struct GhostscriptTiffPage {
    std::vector<uint8_t> coded;
    PixelRows rows;
};

// Renders `drawing` (a fixture) with `device` (tiffg3, tiffg4...) at 204
// by `yResolution` dots per inch. The drawing is stretched across pages
// wider than 1728 pixels: a Group 4 page whose right part is white is the
// same data as a narrower page.
bool MakeGhostscriptTiffPage(const TempDir& dir, const std::string& device, int width, int height, int yResolution,
                             GhostscriptTiffPage& page, const std::string& drawing = "judge-page.ps");

}  // namespace quillon::testing
