// 1-bit bitmaps written by Ghostscript's bmpmono device and by ImageMagick
// (whose colour table is black, white, the opposite of Ghostscript's), in
// both row orders: the document shows exactly the pixels of Ghostscript's
// PBM raster of the same page, and the conversion, read back by libtiff,
// holds the viewer's pixels at the bitmap's resolution.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// Joins four bytes, lowest first, whatever the host's byte order. Each byte is widened to uint32_t
// before the shift, since a byte of 0x80 or more promoted to int and shifted by 24 would reach the
// sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// The same bitmap stored top row first: rows reversed, height negated.
std::vector<uint8_t> TopDown(std::vector<uint8_t> bytes) {
    // Fixed BMP header offsets: 10 holds where the pixel rows start, 18 the width, 22 the height.
    // The height must be positive here, because the loop below copies no rows for a negative one.
    const uint32_t rowsAt = Le32(bytes, 10);
    const auto width = static_cast<int32_t>(Le32(bytes, 18));
    const auto height = static_cast<int32_t>(Le32(bytes, 22));
    // BMP rows are padded to a multiple of four bytes. At 1700 pixels, (1700 + 31) / 32 = 54
    // words, so 216 bytes for 213 bytes of pixels.
    const size_t stored = (static_cast<size_t>(width) + 31) / 32 * 4;
    // Everything before the rows, colour table included, is kept as it is, so the row offset in
    // the header stays valid.
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + rowsAt);
    for (int32_t k = height - 1; k >= 0; --k) {
        const auto row = bytes.begin() + static_cast<std::ptrdiff_t>(rowsAt + stored * static_cast<size_t>(k));
        flipped.insert(flipped.end(), row, row + static_cast<std::ptrdiff_t>(stored));
    }
    const auto negative = static_cast<uint32_t>(-height);
    // Writes the negated height back lowest byte first: 400 becomes 0xFFFFFE70, stored as 70 FE FF
    // FF.
    for (int i = 0; i < 4; ++i) flipped[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(negative >> (8 * i));
    return flipped;
}

enum class Writer { kGhostscript, kImageMagickBmp3, kImageMagickBmp3TopDown, kImageMagickV5 };

struct BmpCase {
    const char* name;
    Writer writer;
    int width;
};

// googletest finds this by argument-dependent lookup and shows the case name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

class BmpJudge : public ::testing::TestWithParam<BmpCase> {
protected:
    // The source page as Ghostscript rasters it, and the bitmap the case's
    // writer makes of the same page.
    bool MakeFile(const TempDir& dir, PixelRows& source, std::string& path) {
        const BmpCase& c = GetParam();
        const std::string size = " -r204x196 -g" + std::to_string(c.width) + "x400 ";
        const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER" + size;
        const std::string page = FixturePath("judge-page.ps");
        const std::string pbm = dir.File("page.pbm");
        // The raster is read only if Ghostscript succeeded. It is made for every writer, as the
        // reference and as ImageMagick's input.
        if (!RunCommand(gs + "-sDEVICE=pbmraw -sOutputFile=" + pbm + " " + page) || !ReadPbm(pbm, source)) {
            return false;
        }
        path = dir.File("fax.bmp");
        // PBM carries no resolution, so the density has to be stated for it to reach the bitmap's
        // header.
        const std::string im = "convert-im6.q16 " + pbm + " -units PixelsPerInch -density 204x196 -type bilevel ";
        switch (c.writer) {
            case Writer::kGhostscript: return RunCommand(gs + "-sDEVICE=bmpmono -sOutputFile=" + path + " " + page);
            case Writer::kImageMagickBmp3: return RunCommand(im + "BMP3:" + path);
            case Writer::kImageMagickV5: return RunCommand(im + "BMP:" + path);
            case Writer::kImageMagickBmp3TopDown:
                if (!RunCommand(im + "BMP3:" + path)) return false;
                // The file is read whole before the write begins, so one path can serve as both
                // source and target.
                return WriteFileBytes(path, TopDown(ReadFileBytes(path)));
        }
        return false;
    }
    void RequireTools() {
        QUILLON_REQUIRE_TOOL("gs");
        if (GetParam().writer != Writer::kGhostscript) QUILLON_REQUIRE_TOOL("convert-im6.q16");
    }
};

// Members are destroyed in reverse order, so the scratch folder outlives the document that was
// given it.
struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    Document() { doc.SetScratchFolder(scratch); }
};

TEST_P(BmpJudge, ShowsTheSourcePixels) {
    RequireTools();
    TempDir dir;
    PixelRows source;
    std::string path;
    ASSERT_TRUE(MakeFile(dir, source, path));
    Document d;
    ASSERT_EQ(d.doc.Open(path, kKindBmp), 0);
    EXPECT_EQ(d.doc.pageCount, 1);
    ASSERT_TRUE(d.doc.HasImage());
    EXPECT_EQ(FirstDifference(source, RowsOf(d.doc.page)), "");
    // 204 x 196 dots per inch are 8031 (or 8032) x 7716 (or 7717) per metre.
    EXPECT_EQ(d.doc.page.xResolution, 80);
    // Whole dots per centimetre: 7716 per metre is 77.16 per centimetre, kept as 77. The unit 3
    // below is TIFF's code for centimetres.
    EXPECT_EQ(d.doc.page.yResolution, 77);
    EXPECT_EQ(d.doc.page.resolutionUnit, 3);
}

TEST_P(BmpJudge, ConversionReadsBackByLibtiff) {
    RequireTools();
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    PixelRows source;
    std::string path;
    ASSERT_TRUE(MakeFile(dir, source, path));
    Document d;
    ASSERT_EQ(d.doc.Open(path, kKindBmp), 0);
    const std::string out = dir.File("out.tif");
    ASSERT_EQ(d.doc.ConvertToTiff(out, kKindBmp), 0);
    // libtiff only notes T4Options on an uncompressed page.
    EXPECT_TRUE(TiffinfoIsQuiet(out));
    // Starts at a value that fails the check below unless the call sets it.
    int complaints = -1;
    const std::vector<LibtiffPage> pages = LibtiffPagesCountingComplaints(out, complaints);
    EXPECT_EQ(complaints, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, COMPRESSION_NONE);
    EXPECT_EQ(pages[0].resolutionUnit, RESUNIT_CENTIMETER);
    EXPECT_EQ(pages[0].xResolution, 80.0f);
    EXPECT_EQ(pages[0].yResolution, 77.0f);
    // Checked against both the viewer's rows and Ghostscript's raster, so a failure tells a
    // conversion error from a reading error.
    EXPECT_EQ(FirstDifference(RowsOf(d.doc.page), pages[0].rows), "");
    EXPECT_EQ(FirstDifference(source, pages[0].rows), "");
}

// Width 1728 fills its 216-byte rows exactly, while 1700 ends in a half-used byte and three bytes
// of padding. The top-down case uses 1700, so reversed rows are tested with padding too.
INSTANTIATE_TEST_SUITE_P(GhostscriptAndImageMagick, BmpJudge,
                         ::testing::Values(BmpCase{"gs_bmpmono", Writer::kGhostscript, 1728},
                                           BmpCase{"gs_bmpmono_1700", Writer::kGhostscript, 1700},
                                           BmpCase{"im_bmp3", Writer::kImageMagickBmp3, 1728},
                                           BmpCase{"im_bmp3_1700", Writer::kImageMagickBmp3, 1700},
                                           BmpCase{"im_bmp3_top_down", Writer::kImageMagickBmp3TopDown, 1700},
                                           BmpCase{"im_v5_header", Writer::kImageMagickV5, 1728}),
                         [](const ::testing::TestParamInfo<BmpCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
