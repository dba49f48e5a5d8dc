// Bitware files built around Ghostscript's Group 3 1D, Group 3 2D and
// Group 4 pages, in both bit orders and at two widths: the document finds
// each page's coding and shows the rows libtiff decodes from Ghostscript's
// own TIFF file of that page, and the conversion, read back by libtiff,
// holds the same coded bytes and the viewer's rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/BitwareBuilder.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

std::vector<PixelRows> OurPages(FaxDocument& doc, const std::string& path) {
    std::vector<PixelRows> pages;
    if (doc.Open(path, kKindBitware) != 0) return pages;
    for (int i = 0; i < doc.pageCount; ++i) {
        doc.LoadPage(kKindBitware, i);
        pages.push_back(RowsOf(doc.page));
    }
    return pages;
}

struct PageSource {
    const char* device;
    int width;
    int height;
    bool reversed;  // every byte bit-reversed: least significant bit first
    uint16_t compression;
    uint32_t t4Options;  // what the conversion states for Group 3 pages
};

const PageSource kSources[] = {
    {"tiffg3", 1728, 400, false, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
    {"tiffg32d", 1728, 400, true, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS | GROUP3OPT_2DENCODING},
    {"tiffg4", 1728, 400, false, COMPRESSION_CCITTFAX4, 0},
    {"tiffg4", 2432, 300, true, COMPRESSION_CCITTFAX4, 0},
    {"tiffg32d", 2432, 300, false, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS | GROUP3OPT_2DENCODING},
    {"tiffg3", 1728, 400, true, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
};

struct Made {
    std::string path;
    std::vector<std::vector<uint8_t>> coded;
    std::vector<PixelRows> reference;
};

// One Ghostscript TIFF page per source; its strip, bit-reversed where the
// source says, becomes a Bitware page. The drawing is moved down a little:
// Group 4 detection takes the 0xFF bytes of blank lines at the top of a
// page for its flag run.
bool MakeFile(const TempDir& dir, Made& made) {
    std::vector<BitwarePageLayout> layouts;
    for (size_t i = 0; i < std::size(kSources); ++i) {
        const PageSource& s = kSources[i];
        const std::string tif = dir.File("page" + std::to_string(i) + ".tif");
        if (!RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -dAdjustWidth=0 -sDEVICE=") + s.device +
                        " -r204x196 -g" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                        " -sOutputFile=" + tif + " -c '0 -12 translate' -f " + FixturePath("judge-page.ps"))) {
            return false;
        }
        std::vector<LibtiffPage> pages = LibtiffPages(tif);
        if (pages.size() != 1 || pages[0].rows.size() != static_cast<size_t>(s.height)) return false;
        std::vector<uint8_t> coded = pages[0].strips;
        if (s.reversed) {
            for (uint8_t& b : coded) b = kBitReversal[b];
        }
        layouts.push_back({static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), coded});
        made.coded.push_back(coded);
        made.reference.push_back(pages[0].rows);
    }
    made.path = dir.File("fax.bfx");
    return WriteFileBytes(made.path, BuildBitwareFile(layouts, 1));
}

struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
    }
};

TEST(BitwareJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    Made made;
    ASSERT_TRUE(MakeFile(dir, made));
    Document d;
    const std::vector<PixelRows> ours = OurPages(d.doc, made.path);
    ASSERT_EQ(ours.size(), made.reference.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(FirstDifference(made.reference[i], ours[i]), "") << "page " << i;
    }
    d.doc.LoadPage(kKindBitware, 3);
    EXPECT_EQ(d.doc.page.coding, kCodingG4);
    EXPECT_EQ(d.doc.page.bitOrder, kLsbFirst);
    EXPECT_EQ(d.doc.page.width, 2432);
    EXPECT_EQ(d.doc.page.yResolution, 200);
}

// Converted pages keep the coded bytes of the file, state the coding and
// bit order that detection found, and decode to the viewer's rows.
TEST(BitwareJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Made made;
    ASSERT_TRUE(MakeFile(dir, made));
    for (uint8_t split : {uint8_t{0}, uint8_t{1}}) {
        Document d(split);
        const std::vector<PixelRows> ours = OurPages(d.doc, made.path);
        const std::string out = dir.File("out.tif");
        ASSERT_EQ(d.doc.ConvertToTiff(out, kKindBitware), 0);
        std::vector<std::string> files = {out};
        if (split == 1) {
            files.clear();
            for (size_t i = 0; i < ours.size(); ++i)
                files.push_back(TiffOutput::SplitPagePath(out, static_cast<int>(i)));
        }
        std::vector<LibtiffPage> pages;
        for (const std::string& file : files) {
            EXPECT_TRUE(RunCommand("tiffinfo " + file + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0")) << file;
            std::vector<LibtiffPage> read = LibtiffPages(file);
            for (LibtiffPage& p : read) pages.push_back(std::move(p));
        }
        ASSERT_EQ(pages.size(), ours.size()) << "split " << int{split};
        for (size_t i = 0; i < pages.size(); ++i) {
            const PageSource& s = kSources[i];
            EXPECT_EQ(pages[i].compression, s.compression) << i;
            EXPECT_EQ(pages[i].t4Options, s.t4Options) << i;
            EXPECT_EQ(pages[i].fillOrder, s.reversed ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) << i;
            EXPECT_EQ(pages[i].strips, made.coded[i]) << i;
            EXPECT_EQ(FirstDifference(ours[i], pages[i].rows), "") << "split " << int{split} << " page " << i;
        }
    }
}

}  // namespace
}  // namespace quillon::testing
