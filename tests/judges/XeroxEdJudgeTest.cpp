// Xerox EDMICS MMR files around Group 4 data coded by Ghostscript and by
// libtiff (tiffcp), stored least significant bit first: the page reads
// through the fax document as libtiff decodes the same data, and our
// conversion, which copies the data, reads back by libtiff with the
// viewer's pixels and the header's size and resolution.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"
#include "tests/support/XeroxEdBuilder.h"

namespace quillon::testing {
namespace {

// The first page of a TIFF file as libtiff sees it.
struct PageFacts {
    int pages = 0;
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    uint16_t fillOrder = 0;
    float xResolution = 0;
    float yResolution = 0;
    std::vector<uint8_t> coded;  // the page's strips, end to end
    PixelRows rows;              // 1 = black
};

// A file that won't open gives the zeroed defaults, which the callers' checks on compression or
// page count then reject. Counting the directories leaves the first one current, so the tags,
// strips and rows all come from the first page.
PageFacts LibtiffPage(const std::string& path) {
    PageFacts f;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return f;
    TIFF* t = tiff.get();
    f.pages = TIFFNumberOfDirectories(t);
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.length);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
    // The fill order tag is often absent; the defaulted call then supplies most significant bit
    // first instead of leaving 0.
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &f.fillOrder);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.xResolution);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &f.yResolution);
    // Libtiff owns this array, so it is neither freed here nor used after the handle closes. If
    // the tag can't be read it stays null and coded stays empty.
    uint64_t* byteCounts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    for (tstrip_t s = 0; byteCounts != nullptr && s < TIFFNumberOfStrips(t); ++s) {
        const size_t at = f.coded.size();
        f.coded.resize(at + static_cast<size_t>(byteCounts[s]));
        // The raw read skips decoding and leaves the bits in file order, which lets coded be
        // compared byte for byte. Strips of 300 and 200 bytes would land at 0 and 300.
        TIFFReadRawStrip(t, s, f.coded.data() + at, static_cast<tmsize_t>(byteCounts[s]));
    }
    f.rows = LibtiffRows(t);
    return f;
}

struct Source {
    const char* name;
    const char* device;
    const char* geometry;
    const char* tiffcp;  // options for a re-encoding by libtiff, or nullptr
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class XeroxEdJudge : public ::testing::TestWithParam<Source> {
protected:
    // Builds the source TIFF, wraps its coded data in a Xerox header and opens the result. A
    // failed ASSERT here keeps the test body from running, so the tests can rely on source_ and an
    // opened doc_.
    void SetUp() override {
        QUILLON_REQUIRE_TOOL("gs");
        QUILLON_REQUIRE_TOOL("tiffcp");
        QUILLON_REQUIRE_TOOL("tiffinfo");
        const Source& s = GetParam();
        // One strip: the file holds one Group 4 stream for the whole page.
        std::string made = dir_.File("gs.tif");
        ASSERT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -dMaxStripSize=0 -r200") +
                               " -sDEVICE=" + s.device + " -g" + s.geometry + " -sOutputFile=" + made + " " +
                               FixturePath("judge-page.ps")));
        // The recoded file replaces the Ghostscript one as the source, so the reference rows and
        // the coded data both come from libtiff's own encoder.
        if (s.tiffcp != nullptr) {
            const std::string recoded = dir_.File("tiffcp.tif");
            ASSERT_TRUE(RunCommand(std::string("tiffcp ") + s.tiffcp + " " + made + " " + recoded));
            made = recoded;
        }
        source_ = LibtiffPage(made);
        ASSERT_EQ(source_.compression, COMPRESSION_CCITTFAX4);
        // The reversal below assumes this order; data already stored least significant bit first
        // would be turned the wrong way round.
        ASSERT_EQ(source_.fillOrder, FILLORDER_MSB2LSB);
        ASSERT_EQ(source_.rows.size(), source_.length);
        std::vector<uint8_t> lsbFirst = source_.coded;
        // Reverses the bits within each byte and keeps the byte order: 0x35 becomes 0xAC.
        for (uint8_t& b : lsbFirst) b = kBitReversal[b];
        path_ = dir_.File("fax.ed");
        WriteFileBytes(path_, BuildXeroxEd(source_.width, source_.length, 200, lsbFirst));
        doc_.SetScratchFolder(scratch_);
        ASSERT_EQ(doc_.Open(path_, kKindXeroxEd), 0);
    }

    TempDir dir_;
    // Declared before doc_, so the folder outlives the document that was given it.
    ScratchFolder scratch_;
    FaxDocument doc_;
    std::string path_;
    PageFacts source_;
};

TEST_P(XeroxEdJudge, PageReadsLikeLibtiff) {
    ASSERT_EQ(doc_.pageCount, 1);
    // No LoadPage call comes first: the test relies on Open having left the single page in
    // doc_.page.
    EXPECT_EQ(FirstDifference(source_.rows, RowsOf(doc_.page)), "");
    EXPECT_EQ(doc_.page.xResolution, 200);
    EXPECT_EQ(doc_.page.yResolution, 200);
}

TEST_P(XeroxEdJudge, ConversionCopiesTheData) {
    const std::string out = dir_.File("out.tif");
    ASSERT_EQ(doc_.ConvertToTiff(out, kKindXeroxEd), 0);
    // The order of the redirections matters: stderr goes to the pipe first, then stdout alone is
    // dropped, so grep sees only complaints. Any such text makes the command exit with 1, silence
    // with 0.
    EXPECT_TRUE(RunCommand("tiffinfo " + out + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0"));
    const PageFacts back = LibtiffPage(out);
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(FirstDifference(RowsOf(doc_.page), back.rows), "");
    EXPECT_EQ(back.width, source_.width);
    EXPECT_EQ(back.length, source_.length);
    EXPECT_EQ(back.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(back.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(back.fillOrder, FILLORDER_LSB2MSB);
    EXPECT_FLOAT_EQ(back.xResolution, 200);
    EXPECT_FLOAT_EQ(back.yResolution, 200);
    const std::vector<uint8_t> file = ReadFileBytes(path_);
    // Everything after the header must equal the strips exactly, so a conversion that recoded the
    // page, reversed its bits or dropped trailing bytes would fail even with the right pixels.
    EXPECT_EQ(back.coded, std::vector<uint8_t>(file.begin() + kXeroxEdHeaderBytes, file.end()));
}

// Two cases use Ghostscript's Group 4 data directly, at widths 1728 and 2432. The third starts
// from another coding and lets tiffcp produce the Group 4. The names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(GhostscriptAndLibtiff, XeroxEdJudge,
                         ::testing::Values(Source{"gs_letter_width", "tiffg4", "1728x2200", nullptr},
                                           Source{"gs_a3_width", "tiffg4", "2432x600", nullptr},
                                           Source{"libtiff_recoded", "tiffcrle", "1728x1100", "-c g4"}),
                         [](const ::testing::TestParamInfo<Source>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillon::testing
