// TIFF files made by Ghostscript and rewritten by tiffcp read through the
// fax document exactly as libtiff decodes them, and our conversions come
// back out of libtiff with the same pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>

#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// Deleter for the unique_ptr that owns the libtiff handle, so the file is closed on every way out
// of the reader. A unique_ptr skips its deleter when it holds null, so a failed TIFFOpen never
// reaches TIFFClose.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Every page of a bilevel TIFF file as libtiff decodes it, 1 = black.
std::vector<PixelRows> LibtiffPages(const std::string& path) {
    std::vector<PixelRows> pages;
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    // A file that can't be opened gives an empty list rather than a failure here; the caller's
    // check of the page count has to catch it.
    if (!tiff) return pages;
    do {
        uint32_t width = 0, length = 0;
        // Zero is also the value of PHOTOMETRIC_MINISWHITE, so a page without the tag is read as 0
        // = white.
        uint16_t photometric = 0;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        // Sized afresh for each directory, since pages may differ in width. A bilevel row of 1728
        // pixels takes 216 bytes.
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
        PixelRows rows;
        for (uint32_t y = 0; y < length; ++y) {
            // A row that fails to decode ends the page, which then holds fewer rows than its
            // stated length.
            if (TIFFReadScanline(tiff.get(), line.data(), y) < 0) break;
            PixelRow row(width);
            for (uint32_t x = 0; x < width; ++x) {
                // libtiff hands out decoded rows with the leftmost pixel in the top bit, whatever
                // the fill order of the file, so the lsb2msb cases need no special path. Pixel 10,
                // for example, is in byte 1, shifted right by 5.
                const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
                // Only min-is-black pages are flipped, as ^ binds tighter than ?:, so that 1 means
                // black for both kinds.
                row[x] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
            }
            rows.push_back(std::move(row));
        }
        pages.push_back(std::move(rows));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}

// Every page as the fax document reads it.
std::vector<PixelRows> OurPages(const std::string& path, FaxFileKind kind) {
    // Declared before the document so that it is destroyed after it: the temporary paths handed
    // over below lie in this folder.
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetTempPaths(scratch.File("p"), scratch.File("s"), scratch.File("a"));
    std::vector<PixelRows> pages;
    if (doc.Open(path, kind) != 0) return pages;
    for (int i = 0; i < doc.pageCount; ++i) {
        // Each load replaces doc.page, so the rows are taken out before the next pass.
        doc.LoadPage(kind, i);
        pages.push_back(RowsOf(doc.page));
    }
    return pages;
}

void ExpectSamePages(const std::vector<PixelRows>& expected, const std::vector<PixelRows>& actual,
                     const std::string& what) {
    // The loop below indexes both lists by the expected size, so unequal counts must stop here.
    // ASSERT_EQ leaves only this function; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(FirstDifference(expected[i], actual[i]), "") << what << " page " << i;
    }
}

// One way of making the input file. The name becomes the test's suffix as well as its label in
// failures, so it must be unique and hold only letters, digits and underscores. The other two
// strings are pasted into shell commands as they stand.
struct TiffCase {
    const char* name;
    const char* device;
    const char* tiffcp;  // options for a rewrite by tiffcp, or nullptr
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
// of its bytes.
void PrintTo(const TiffCase& c, std::ostream* os) { *os << c.name; }

class TiffJudge : public ::testing::TestWithParam<TiffCase> {
protected:
    // Three pages of the judge page made by Ghostscript, rewritten by
    // tiffcp when the case asks.
    std::string MakeFile(const TempDir& dir) {
        const TiffCase& c = GetParam();
        const std::string page = FixturePath("judge-page.ps");
        const std::string made = dir.File("gs.tif");
        // The same drawing is named three times to get three pages. The check is EXPECT_TRUE
        // because ASSERT_TRUE can't be used in a function that returns a value; after a failed
        // command the path is still returned.
        EXPECT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + c.device +
                               " -r204x98 -g1728x1100 -sOutputFile=" + made + " " + page + " " + page + " " + page));
        if (c.tiffcp == nullptr) return made;
        const std::string rewritten = dir.File("tiffcp.tif");
        EXPECT_TRUE(RunCommand(std::string("tiffcp ") + c.tiffcp + " " + made + " " + rewritten));
        return rewritten;
    }
};

TEST_P(TiffJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string path = MakeFile(dir);
    const auto expected = LibtiffPages(path);
    // Without this check, two readers that both failed to open the file would return equal empty
    // lists and the comparison would pass.
    ASSERT_EQ(expected.size(), 3u);
    ExpectSamePages(expected, OurPages(path, kKindTiff), GetParam().name);
}

// Zetafax and Faxwizard files are TIFF files under other names (the
// Faxwizard ones with "FF" for "II"); conversion copies their pages.
TEST_P(TiffJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    const std::string path = MakeFile(dir);
    const auto expected = LibtiffPages(path);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // TIFF files start with "II" when little-endian and "MM" when big-endian. The cases with -B
    // therefore skip the Faxwizard source, whose mark replaces "II".
    const bool littleEndian = bytes[0] == 'I';
    struct Source {
        std::string file;
        FaxFileKind kind;
    };
    std::vector<Source> sources = {{dir.File("fax.g3n"), kKindZetafax}};
    WriteFileBytes(sources[0].file, bytes);
    if (littleEndian) {
        // Overwrites the two byte-order characters in place, so every offset in the file still
        // holds. The Zetafax copy must already be written, as it needs the original bytes.
        bytes[0] = bytes[1] = 'F';
        sources.push_back({dir.File("fax.fmf"), kKindFaxwizard});
        WriteFileBytes(sources[1].file, bytes);
    }
    for (const Source& s : sources) {
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetTempPaths(scratch.File("p"), scratch.File("s"), scratch.File("a"));
        ASSERT_EQ(doc.Open(s.file, s.kind), 0);
        // Both sources convert to this same path, so all the checks on one result have to finish
        // before the next pass.
        const std::string out = dir.File("out.tif");
        ASSERT_EQ(doc.ConvertToTiff(out, s.kind), 0) << s.file;
        // libtiff reads it without errors; the only complaint allowed is
        // about T4Options on pages that are not Group 3.
        EXPECT_TRUE(RunCommand("tiffinfo " + out + " 2>&1 >/dev/null | grep -v 'tag 292' | grep -q . && exit 1 || exit 0"))
            << s.file;
        // Rewriting without compression makes libtiff decode all the pages. Its messages are
        // thrown away, so just the exit status counts, and plain.tif isn't read again.
        EXPECT_TRUE(RunCommand("tiffcp -c none " + out + " " + dir.File("plain.tif") + " 2>/dev/null")) << s.file;
        ExpectSamePages(expected, LibtiffPages(out), std::string(GetParam().name) + " converted " + s.file);
        ExpectSamePages(expected, OurPages(out, kKindTiff), std::string(GetParam().name) + " reread " + s.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GhostscriptAndTiffcp, TiffJudge,
    ::testing::Values(TiffCase{"g3", "tiffg3", nullptr}, TiffCase{"g3_2d", "tiffg32d", nullptr},
                      TiffCase{"g4", "tiffg4", nullptr}, TiffCase{"crle", "tiffcrle", nullptr},
                      TiffCase{"packbits", "tiffpack", nullptr},
                      TiffCase{"g4_lsb2msb", "tiffg4", "-f lsb2msb"},
                      TiffCase{"g3_lsb2msb", "tiffg3", "-f lsb2msb"},
                      TiffCase{"g4_big_endian", "tiffg4", "-B"},
                      TiffCase{"g32d_big_endian_strips", "tiffg32d", "-B -r 7"},
                      TiffCase{"g4_rows_per_strip_7", "tiffg4", "-r 7"},
                      TiffCase{"g3_rows_per_strip_64", "tiffg3", "-r 64"},
                      TiffCase{"uncompressed", "tiffg4", "-c none"},
                      TiffCase{"uncompressed_strips", "tiffg4", "-c none -r 33"},
                      TiffCase{"libtiff_g3_2d", "tiffg4", "-c g3:2d:fill -r 50"},
                      TiffCase{"libtiff_g4", "tiffcrle", "-c g4 -r 100"},
                      TiffCase{"packbits_strips", "tiffg4", "-c packbits -r 20"}),
    [](const ::testing::TestParamInfo<TiffCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
