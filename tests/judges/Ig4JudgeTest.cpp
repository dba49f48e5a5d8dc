// IG4 files built from the Group 4 strips of Ghostscript TIFF pages,
// stored least significant bit first: the page reads through the fax
// document as libtiff decodes the Ghostscript file (mirrored for "MM"
// files), and our conversion, which copies the strips, reads back by
// libtiff with the same rows, strip table and orientation.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/Ig4Builder.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// The first page of a TIFF file as libtiff sees it.
struct PageFacts {
    // Counts the directories of the whole file, while the other fields describe the first one. It
    // stays 0 when the file does not open.
    int pages = 0;
    uint32_t width = 0;
    uint32_t length = 0;
    // As stored in the tag, so it may be larger than the page. SetUp limits it before use.
    uint32_t rowsPerStrip = 0;
    uint16_t compression = 0;
    uint16_t fillOrder = 0;
    uint16_t orientation = 0;
    float xResolution = 0;
    std::vector<std::vector<uint8_t>> strips;  // coded, as stored
    PixelRows rows;                            // 1 = black
};

// A file that does not open gives zeros and empty lists. In SetUp the row count and length would
// then agree at 0, and the fill order check is the one that fails.
PageFacts LibtiffPage(const std::string& path) {
    PageFacts f;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return f;
    TIFF* t = tiff.get();
    f.pages = TIFFNumberOfDirectories(t);
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.length);
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    // The defaulted call supplies the TIFF default when the tag is absent. A plain TIFFGetField
    // would leave the 0 set above, which is no valid fill order or orientation.
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &f.fillOrder);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &f.orientation);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.xResolution);
    // The array belongs to the open TIFF handle, so it is neither freed here nor used after the
    // handle closes.
    uint64_t* byteCounts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    for (tstrip_t s = 0; byteCounts != nullptr && s < TIFFNumberOfStrips(t); ++s) {
        std::vector<uint8_t> strip(static_cast<size_t>(byteCounts[s]));
        // Raw reading skips the decoder and leaves the bit order as stored, which lets the tests
        // compare strips byte by byte.
        TIFFReadRawStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        f.strips.push_back(std::move(strip));
    }
    f.rows = LibtiffRows(t);
    return f;
}

// Flips each row left to right and keeps the order of the rows: 1 0 0 becomes 0 0 1. Doing it
// twice gives the rows back, so it serves both to apply the mirroring and to undo it.
PixelRows Mirrored(PixelRows rows) {
    for (PixelRow& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

struct Source {
    const char* name;
    int maxStripSize;  // Ghostscript's strip size; 0 for one strip
    bool motorola;
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class Ig4Judge : public ::testing::TestWithParam<Source> {
protected:
    // Builds the IG4 file and opens it. A fatal failure here keeps GoogleTest from running the
    // test body, so the tests can count on an open document.
    void SetUp() override {
        QUILLON_REQUIRE_TOOL("gs");
        QUILLON_REQUIRE_TOOL("tiffinfo");
        const Source& s = GetParam();
        const std::string made = dir_.File("gs.tif");
        ASSERT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -g2048x1500" +
                               std::string(" -dMaxStripSize=") + std::to_string(s.maxStripSize) +
                               " -sOutputFile=" + made + " " + FixturePath("judge-page.ps")));
        source_ = LibtiffPage(made);
        ASSERT_EQ(source_.rows.size(), source_.length);
        // The loop below reverses every byte without looking at the fill order, so the strips must
        // start out most significant bit first.
        ASSERT_EQ(source_.fillOrder, FILLORDER_MSB2LSB);
        // Makes sure the case tests what it is named for: several strips when a size is given,
        // exactly one when it is 0.
        ASSERT_EQ(source_.strips.size() > 1, s.maxStripSize != 0);
        layout_.width = static_cast<uint16_t>(source_.width);
        layout_.height = static_cast<uint16_t>(source_.length);
        // A one-strip TIFF may carry a huge value here. With 4294967295 and 1500 rows the minimum
        // is 1500, where the bare cast to 16 bits would give 65535.
        layout_.rowsPerStrip = static_cast<uint16_t>(std::min(source_.rowsPerStrip, source_.length));
        layout_.motorola = s.motorola;
        // Taken by value, so source_ keeps the strips as Ghostscript wrote them. A byte 0x01 goes
        // into the layout as 0x80.
        for (std::vector<uint8_t> strip : source_.strips) {
            for (uint8_t& b : strip) b = kBitReversal[b];
            layout_.strips.push_back(std::move(strip));
        }
        path_ = dir_.File("fax.ig4");
        WriteFileBytes(path_, BuildIg4(layout_).bytes);
        doc_.SetScratchFolder(scratch_);
        // The tests read doc_.page with no LoadPage of their own, so they rely on Open leaving the
        // first page there.
        ASSERT_EQ(doc_.Open(path_, kKindIg4), 0);
    }

    // Declared first and so destroyed last, after the document and its scratch folder.
    TempDir dir_;
    ScratchFolder scratch_;
    FaxDocument doc_;
    std::string path_;
    PageFacts source_;
    Ig4Layout layout_;
};

TEST_P(Ig4Judge, PageReadsLikeLibtiff) {
    ASSERT_EQ(doc_.pageCount, 1);
    const PixelRows expected = GetParam().motorola ? Mirrored(source_.rows) : source_.rows;
    EXPECT_EQ(FirstDifference(expected, RowsOf(doc_.page)), "");
    EXPECT_EQ(doc_.page.xResolution, 300);
    EXPECT_EQ(doc_.page.yResolution, 300);
}

// The TIFF page holds the rows as coded; its Orientation tells a viewer to
// show them as ours does.
TEST_P(Ig4Judge, ConversionCopiesTheStrips) {
    const std::string out = dir_.File("out.tif");
    ASSERT_EQ(doc_.ConvertToTiff(out, kKindIg4), 0);
    EXPECT_TRUE(RunCommand("tiffinfo " + out + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0"));
    const PageFacts back = LibtiffPage(out);
    EXPECT_EQ(back.pages, 1);
    const PixelRows viewed = RowsOf(doc_.page);
    // For a Motorola file the viewer's rows are already mirrored. Mirroring them once more gives
    // the rows as coded, which is what libtiff returns.
    EXPECT_EQ(FirstDifference(GetParam().motorola ? Mirrored(viewed) : viewed, back.rows), "");
    // Both kinds of file are built from the same strips, so this tag is what tells their
    // conversions apart.
    EXPECT_EQ(back.orientation, GetParam().motorola ? ORIENTATION_RIGHTBOT : ORIENTATION_RIGHTTOP);
    EXPECT_EQ(back.width, source_.width);
    EXPECT_EQ(back.length, source_.length);
    // With one strip the whole page height is expected, 1500 rows here.
    EXPECT_EQ(back.rowsPerStrip, layout_.strips.size() > 1 ? layout_.rowsPerStrip : source_.length);
    EXPECT_EQ(back.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(back.fillOrder, FILLORDER_LSB2MSB);
    EXPECT_FLOAT_EQ(back.xResolution, 300);
    // Compared with the reversed strips put into the IG4 file, not with Ghostscript's originals,
    // in keeping with the fill order above.
    EXPECT_EQ(back.strips, layout_.strips);
}

// Crosses the two strip settings with the two byte orders, so a failure in one name pair points to
// the strip table or to the mirroring.
INSTANTIATE_TEST_SUITE_P(GhostscriptStrips, Ig4Judge,
                         ::testing::Values(Source{"strips_ii", 20000, false}, Source{"strips_mm", 20000, true},
                                           Source{"one_strip_ii", 0, false}, Source{"one_strip_mm", 0, true}),
                         [](const ::testing::TestParamInfo<Source>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
