// Kofax DS files wrapped around TIFF files made by Ghostscript, netpbm and
// tiffcp: every page reads through the fax document as libtiff decodes the
// page's own TIFF file, and our conversion reads back by libtiff with the
// viewer's pixels and the directory entries of a packed page.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "container/TiffOutput.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/KofaxDsBuilder.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// What a page's directory says, as libtiff reads it.
struct PageFacts {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    uint16_t fillOrder = 0;
    uint16_t page = 0;
    uint16_t pages = 0;
    float xResolution = 0;
    float yResolution = 0;
    PixelRows rows;  // 1 = black
};

std::vector<PageFacts> LibtiffPages(const std::string& path) {
    std::vector<PageFacts> pages;
    LibtiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    TIFF* t = tiff.get();
    do {
        PageFacts f;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.length);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &f.fillOrder);
        TIFFGetField(t, TIFFTAG_PAGENUMBER, &f.page, &f.pages);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.xResolution);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &f.yResolution);
        f.rows = LibtiffRows(t);
        pages.push_back(std::move(f));
    } while (TIFFReadDirectory(t));
    return pages;
}

// A document as the shell builds one, with its own scratch folder.
struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
    }
    std::vector<PixelRows> Pages(const std::string& path) {
        std::vector<PixelRows> pages;
        if (doc.Open(path, kKindKofaxDs) != 0) return pages;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindKofaxDs, i);
            pages.push_back(RowsOf(doc.page));
        }
        return pages;
    }
};

const std::string kGs = "gs -q -dNOPAUSE -dBATCH -dSAFER ";

// The pages' TIFF files: Ghostscript's fax and PackBits devices, an odd
// width coded by netpbm as Group 4 strips without resolutions, and a
// two-page file put together by tiffcp.
std::vector<std::string> MakePageFiles(const TempDir& dir) {
    const std::string ps = FixturePath("judge-page.ps");
    std::vector<std::string> files;
    for (const char* device : {"tiffg4", "tiffg32d", "tiffg3", "tiffcrle", "tiffpack"}) {
        const std::string out = dir.File(std::string(device) + ".tif");
        EXPECT_TRUE(RunCommand(kGs + "-sDEVICE=" + device + " -r204x98 -g1728x1100 -sOutputFile=" + out + " " + ps));
        files.push_back(out);
    }
    const std::string pbm = dir.File("odd.pbm");
    EXPECT_TRUE(RunCommand(kGs + "-sDEVICE=pbmraw -r200 -g1725x400 -sOutputFile=" + pbm + " " + ps));
    files.push_back(dir.File("netpbm.tif"));
    EXPECT_TRUE(RunCommand("pnmtotiff -g4 " + pbm + " > " + files.back() + " 2>/dev/null"));
    files.push_back(dir.File("two-pages.tif"));
    EXPECT_TRUE(RunCommand("tiffcp " + files[5] + " " + files[0] + " " + files.back()));
    return files;
}

class KofaxDsJudge : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_TOOL("gs");
        QUILLON_REQUIRE_TOOL("pnmtotiff");
        QUILLON_REQUIRE_TOOL("tiffcp");
        QUILLON_REQUIRE_TOOL("tiffinfo");
        KofaxDsLayout layout;
        layout.headerAt512 = true;
        for (const std::string& file : MakePageFiles(dir_)) {
            const std::vector<PageFacts> pages = LibtiffPages(file);
            ASSERT_FALSE(pages.empty()) << file;
            expected_.push_back(pages[0].rows);
            layout.pages.push_back({ReadFileBytes(file), {}, "PAGE"});
        }
        layout.pages[2].skipped.assign(300, 0xA5);
        path_ = dir_.File("fax.ds");
        WriteFileBytes(path_, BuildKofaxDs(layout));
    }

    TempDir dir_;
    std::string path_;
    std::vector<PixelRows> expected_;
};

TEST_F(KofaxDsJudge, PagesReadLikeLibtiff) {
    Document d;
    const std::vector<PixelRows> pages = d.Pages(path_);
    ASSERT_EQ(pages.size(), expected_.size());
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(FirstDifference(expected_[i], pages[i]), "") << i;
}

// Conversion writes one file of packed pages, split pages or not.
TEST_F(KofaxDsJudge, ConversionReadsBackWithTheViewersPixels) {
    for (const uint8_t split : {uint8_t{0}, uint8_t{1}}) {
        Document d(split);
        const std::vector<PixelRows> viewed = d.Pages(path_);
        const std::string out = dir_.File("out" + std::to_string(split) + ".tif");
        ASSERT_EQ(d.doc.ConvertToTiff(out, kKindKofaxDs), 0);
        EXPECT_FALSE(std::filesystem::exists(TiffOutput::SplitPagePath(out, 0)));
        // The only complaint allowed is about T4Options on pages that are
        // not Group 3.
        EXPECT_TRUE(TiffinfoIsQuiet(out));
        const std::vector<PageFacts> pages = LibtiffPages(out);
        ASSERT_EQ(pages.size(), viewed.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            const PageFacts& p = pages[i];
            EXPECT_EQ(FirstDifference(viewed[i], p.rows), "") << i;
            EXPECT_EQ(p.width, viewed[i][0].size()) << i;
            EXPECT_EQ(p.compression, COMPRESSION_PACKBITS) << i;
            EXPECT_EQ(p.photometric, PHOTOMETRIC_MINISWHITE) << i;
            EXPECT_EQ(p.fillOrder, FILLORDER_MSB2LSB) << i;
            EXPECT_EQ(p.page, i) << i;
            EXPECT_EQ(p.pages, viewed.size()) << i;
        }
        EXPECT_FLOAT_EQ(pages[0].xResolution, 204);
        EXPECT_FLOAT_EQ(pages[0].yResolution, 98);
    }
}

}  // namespace
}  // namespace quillon::testing
