// Ghostscript codes a page of ours with its fax devices; libtiff decodes
// each strip; we decode the same strip's raw bytes and compare every row.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/FaxDecoder.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// The coding of our decoder that reads a TIFF file's CCITT compression.
int CodingOf(TIFF* tiff) {
    // Zero matches none of the three codings tested below, so a file without the tag is handled as
    // Group 3.
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_CCITTRLE) return kCodingMhByteAligned;
    if (compression == COMPRESSION_CCITTRLEW) return kCodingMhWordAligned;
    if (compression == COMPRESSION_CCITTFAX4) return kCodingG4;
    // The options keep this 0 when the tag is absent, which selects one-dimensional coding.
    uint32_t options = 0;
    TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options);
    return (options & GROUP3OPT_2DENCODING) ? kCodingG3TwoD : kCodingG3OneD;
}

// Both counts grow only after a strip has matched in full, so a comparison that stops early leaves
// the row total short of the page height.
struct StripComparison {
    int strips = 0;
    int rows = 0;
};

// Decodes every strip both ways. With `reverse` our decoder gets the
// strip's bytes bit-reversed and is told bit order 2.
void CompareStrips(const std::string& path, bool reverse, StripComparison& seen) {
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    ASSERT_TRUE(tiff) << path;
    uint32_t width = 0, length = 0, rowsPerStrip = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_FILLORDER, &fillOrder);
    const int coding = CodingOf(tiff.get());
    const size_t stride = (width + 7) / 8;
    uint64_t* byteCounts = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts);

    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        const uint32_t rows = std::min(rowsPerStrip, length - s * rowsPerStrip);
        std::vector<uint8_t> expected(rows * stride);
        ASSERT_GE(TIFFReadEncodedStrip(tiff.get(), s, expected.data(), static_cast<tmsize_t>(expected.size())), 0);
        std::vector<uint8_t> raw(static_cast<size_t>(byteCounts[s]));
        ASSERT_GE(TIFFReadRawStrip(tiff.get(), s, raw.data(), static_cast<tmsize_t>(raw.size())), 0);
        int bitOrder = fillOrder == FILLORDER_LSB2MSB ? kLsbFirst : kMsbFirst;
        if (reverse) {
            for (uint8_t& b : raw) b = kBitReversal[b];
            bitOrder = bitOrder == kMsbFirst ? kLsbFirst : kMsbFirst;
        }
        // Min-is-white TIFF rows have black as 1 bits: pixel sense 1.
        const Decoded ours =
            DecodeBuffer(raw, coding, static_cast<int>(width), static_cast<int>(rows), bitOrder, kBlackIsOne);
        ASSERT_GE(ours.result, 0) << path << " strip " << s;
        ASSERT_EQ(ours.page.height, static_cast<int32_t>(rows)) << path << " strip " << s;
        for (uint32_t y = 0; y < rows; ++y) {
            ASSERT_EQ(0, std::memcmp(ours.page.Row(static_cast<int32_t>(y)), expected.data() + y * stride, stride))
                << path << " strip " << s << " row " << y;
        }
        ++seen.strips;
        seen.rows += static_cast<int>(rows);
    }
}

struct GsCase {
    const char* device;
    int width;
    int height;
    // Horizontal by vertical, passed unchanged to Ghostscript's -r option.
    const char* resolution;
    int maxStripSize;  // 0: Ghostscript's default
};

// Builds the test name from letters, digits and underscores, as googletest requires. The
// resolution is not part of it, so two cases that differ only there would collide, and names
// within a suite must be unique.
std::string Name(const GsCase& c) {
    return std::string(c.device) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
           (c.maxStripSize ? "_strips" : "");
}
// googletest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's bytes.
void PrintTo(const GsCase& c, std::ostream* os) { *os << Name(c); }

class GhostscriptJudge : public ::testing::TestWithParam<GsCase> {};

TEST_P(GhostscriptJudge, EveryStripDecodesLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    const GsCase& c = GetParam();
    TempDir dir;
    const std::string out = dir.File("page.tif");
    std::string command = std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + c.device + " -r" + c.resolution +
                          " -g" + std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.maxStripSize > 0) command += " -dMaxStripSize=" + std::to_string(c.maxStripSize);
    command += " -sOutputFile=" + out + " " + FixturePath("judge-page.ps");
    ASSERT_TRUE(RunCommand(command)) << command;
    for (bool reverse : {false, true}) {
        StripComparison seen;
        CompareStrips(out, reverse, seen);
        EXPECT_EQ(seen.rows, c.height);
        if (c.maxStripSize > 0) {
            EXPECT_GT(seen.strips, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaxDevices, GhostscriptJudge,
    ::testing::Values(GsCase{"tiffg3", 1728, 1100, "204x98", 0}, GsCase{"tiffg3", 1728, 2200, "204x196", 0},
                      GsCase{"tiffg32d", 1728, 2200, "204x196", 0}, GsCase{"tiffg4", 1728, 2200, "204x196", 0},
                      GsCase{"tiffcrle", 1728, 2200, "204x196", 0}, GsCase{"tiffg3", 2432, 1600, "204x98", 0},
                      GsCase{"tiffg32d", 2432, 3200, "204x196", 30000}, GsCase{"tiffg4", 2432, 3200, "204x196", 20000},
                      GsCase{"tiffcrle", 2432, 1600, "204x98", 30000}, GsCase{"tiffg4", 4864, 3200, "400x196", 0}),
    [](const ::testing::TestParamInfo<GsCase>& p) { return Name(p.param); });

// The raw bytes of strip 0 of a TIFF file, with what our decoder needs.
struct RawStrip {
    std::vector<uint8_t> bytes;
    int coding = 0;
    int width = 0;
    int rows = 0;
};

RawStrip ReadStrip(const std::string& path, tstrip_t strip) {
    RawStrip out;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return out;
    uint32_t width = 0, length = 0, rowsPerStrip = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    uint64_t* byteCounts = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    out.bytes.resize(static_cast<size_t>(byteCounts[strip]));
    TIFFReadRawStrip(tiff.get(), strip, out.bytes.data(), static_cast<tmsize_t>(out.bytes.size()));
    out.coding = CodingOf(tiff.get());
    out.width = static_cast<int>(width);
    out.rows = static_cast<int>(std::min(rowsPerStrip, length - strip * rowsPerStrip));
    return out;
}

// libtiff's own Group 4 test page: a real scan at a non-standard width.
TEST(PeerFixtures, LibtiffGroup4ScanDecodesLikeItsReference) {
    const RawStrip strip = ReadStrip(FixturePath("peer/libtiff/testfax4.tiff"), 0);
    ASSERT_EQ(strip.coding, kCodingG4);
    PixelRows reference;
    ASSERT_TRUE(ReadPbm(FixturePath("peer/libtiff/testfax4.ref.pbm"), reference));
    const Decoded ours = DecodeBuffer(strip.bytes, strip.coding, strip.width, strip.rows);
    EXPECT_EQ(ours.result, 0);
    EXPECT_EQ(FirstDifference(reference, RowsOf(ours.page)), "");
}

uint32_t StripCount(const std::string& path) {
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    return tiff ? TIFFNumberOfStrips(tiff.get()) : 0;
}

// The strips of a Group 3 1D page as Ghostscript's CCITTFaxDecode filter
// decodes them (K 0: no EOLs needed; each strip starts afresh), drawn one
// under another on a page of the image's size. Rows come back 1 = black.
bool GhostscriptStrips(const TempDir& dir, const std::string& path, uint32_t strips, PixelRows& rows) {
    const RawStrip first = ReadStrip(path, 0);
    const int width = first.width;
    std::string program = "%!PS\n";
    int height = 0;
    std::vector<std::pair<int, std::string>> placed;  // rows and hex data of each strip
    for (uint32_t s = 0; s < strips; ++s) {
        const RawStrip strip = ReadStrip(path, s);
        if (strip.rows <= 0 || strip.bytes.empty()) return false;
        std::string hex;
        static constexpr char kDigits[] = "0123456789abcdef";
        for (uint8_t b : strip.bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
        placed.emplace_back(strip.rows, std::move(hex));
        height += strip.rows;
    }
    int top = height;
    for (const auto& [n, hex] : placed) {
        top -= n;
        const std::string w = std::to_string(width), h = std::to_string(n);
        program += "gsave 0 " + std::to_string(top) + " translate " + w + " " + h + " scale " + w + " " + h + " 1 [" +
                   w + " 0 0 -" + h + " 0 " + h + "] <" + hex + "> << /K 0 /Columns " + w + " /Rows " + h +
                   " /BlackIs1 false >> /CCITTFaxDecode filter image grestore\n";
    }
    program += "showpage\n";
    const std::string ps = dir.File("strips.ps"), pbm = dir.File("strips.pbm");
    if (!WriteFileBytes(ps, std::vector<uint8_t>(program.begin(), program.end()))) return false;
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r72 -g" + std::to_string(width) +
                                "x" + std::to_string(height) + " -sOutputFile=" + pbm + " " + ps;
    return RunCommand(command) && ReadPbm(pbm, rows);
}

// Every strip of the file decoded by ours, the rows stacked.
PixelRows OurStrips(const std::string& path, uint32_t strips) {
    PixelRows rows;
    for (uint32_t s = 0; s < strips; ++s) {
        const RawStrip strip = ReadStrip(path, s);
        const Decoded ours = DecodeBuffer(strip.bytes, strip.coding, strip.width, strip.rows);
        EXPECT_GE(ours.result, 0) << "strip " << s;
        for (PixelRow& row : RowsOf(ours.page)) rows.push_back(std::move(row));
    }
    return rows;
}

// Two files libtiff once mishandled, which libtiff still does not decode:
// a 32 x 2 page whose data runs on past its rows, and Group 3 rows
// without EOLs (a letter page in 63 strips). Ghostscript decodes both.
// Ours gives the first page's rows; of the second, which breaks T.4's rule
// that every row ends in an EOL, it gives none today, and any rows it gives
// must be Ghostscript's.
TEST(PeerFixtures, LibtiffGroup3BugFilesDecodeLikeGhostscript) {
    QUILLON_REQUIRE_TOOL("gs");
    struct Case {
        const char* file;
        bool everyRow;  // false: ours may stop short, never differ
    };
    for (const Case& c : {Case{"testfax3_bug_513.tiff", true}, Case{"testfax3_bug54_1dnoEOL.tif", false}}) {
        const std::string path = FixturePath(std::string("peer/libtiff/") + c.file);
        ASSERT_EQ(ReadStrip(path, 0).coding, kCodingG3OneD) << c.file;
        const uint32_t strips = StripCount(path);
        TempDir dir;
        PixelRows reference;
        ASSERT_TRUE(GhostscriptStrips(dir, path, strips, reference)) << c.file;
        const PixelRows ours = OurStrips(path, strips);
        ASSERT_LE(ours.size(), reference.size()) << c.file;
        if (!c.everyRow) reference.resize(ours.size());
        EXPECT_EQ(FirstDifference(reference, ours), "") << c.file;
    }
}

}  // namespace
}  // namespace quillon::testing
