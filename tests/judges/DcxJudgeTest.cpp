// DCX files made by ImageMagick, and PCX pages made by netpbm's ppmtopcx
// gathered into a DCX file, read through the fax document: every page
// holds the rows netpbm reads from the same PCX bytes. PCX pages made by
// Ghostscript's pcxmono device, joined into a DCX file, show exactly what
// its pbmraw device renders of the same page; its grey and colour PCX
// pages give no page. Our conversions, read back by libtiff, hold the
// viewer's rows, widened with white to the row size in bits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "formats/DcxReader.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetScratchFolder(scratch);
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
    }
    std::vector<PixelRows> Pages(const std::string& path) {
        std::vector<PixelRows> pages;
        if (doc.Open(path, kKindDcx) != 0) return pages;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindDcx, i);
            pages.push_back(RowsOf(doc.page));
        }
        return pages;
    }
};

PixelRows Widened(PixelRows rows, size_t width) {
    for (auto& row : rows) row.resize(width, 0);
    return rows;
}

void ExpectSamePages(const std::vector<PixelRows>& expected, const std::vector<PixelRows>& actual,
                     const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(FirstDifference(expected[i], actual[i]), "") << what << " page " << i;
    }
}

struct PageSize {
    int width;
    int height;
    const char* resolution;
};

// Ghostscript renderings of the judge page: an A4 width, a width of 215
// bytes (odd, so our rows get a padding byte) and one that is not a
// multiple of 8.
const PageSize kPages[] = {{1728, 1100, "204x196"}, {1720, 600, "204x98"}, {1725, 500, "200x200"}};

std::vector<std::string> RenderPages(const TempDir& dir) {
    std::vector<std::string> pbms;
    for (size_t i = 0; i < std::size(kPages); ++i) {
        const std::string pbm = dir.File("page" + std::to_string(i) + ".pbm");
        EXPECT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r") +
                               kPages[i].resolution + " -g" + std::to_string(kPages[i].width) + "x" +
                               std::to_string(kPages[i].height) + " -sOutputFile=" + pbm + " " +
                               FixturePath("judge-page.ps")));
        pbms.push_back(pbm);
    }
    return pbms;
}

// ImageMagick writes a 1-bit PCX page only for a palette image, so the
// pages go through GIF on the way.
std::string ImageMagickDcx(const TempDir& dir, const std::vector<std::string>& pbms) {
    std::string gifs;
    for (size_t i = 0; i < pbms.size(); ++i) {
        const std::string gif = dir.File("page" + std::to_string(i) + ".gif");
        EXPECT_TRUE(RunCommand("convert-im6.q16 " + pbms[i] + " " + gif));
        gifs += " " + gif;
    }
    const std::string dcx = dir.File("im.dcx");
    EXPECT_TRUE(RunCommand("convert-im6.q16" + gifs + " -density 204x196 -units PixelsPerInch " + dcx));
    return dcx;
}

// The pages of a DCX file cut out by its offset table, each decoded by
// netpbm's pcxtoppm and turned into black and white.
std::vector<PixelRows> NetpbmPages(const TempDir& dir, const std::string& dcx) {
    const std::vector<uint8_t> bytes = ReadFileBytes(dcx);
    std::vector<uint32_t> offsets;
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4) {
        const uint32_t offset = GetLe32(&bytes[at]);
        if (offset == 0 || offset >= bytes.size()) break;
        offsets.push_back(offset);
    }
    std::vector<PixelRows> pages;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t end = i + 1 < offsets.size() ? offsets[i + 1] : bytes.size();
        const std::string pcx = dir.File("cut" + std::to_string(i) + ".pcx");
        const std::string pbm = dir.File("cut" + std::to_string(i) + ".pbm");
        WriteFileBytes(pcx, std::vector<uint8_t>(bytes.begin() + offsets[i], bytes.begin() + end));
        EXPECT_TRUE(RunCommand("pcxtoppm " + pcx + " 2>/dev/null | ppmtopgm | pgmtopbm -threshold > " + pbm));
        PixelRows rows;
        EXPECT_TRUE(ReadPbm(pbm, rows)) << pbm;
        pages.push_back(std::move(rows));
    }
    return pages;
}

// A DCX file of PCX pages: the magic, the offset table ended by a 0
// entry, the pages one after another.
std::vector<uint8_t> JoinedIntoDcx(const std::vector<std::vector<uint8_t>>& pcxs) {
    std::vector<uint8_t> dcx(4 + 4 * (pcxs.size() + 1), 0);
    PutLe32(dcx.data(), kDcxMagic);
    for (size_t i = 0; i < pcxs.size(); ++i) {
        PutLe32(&dcx[4 + 4 * i], static_cast<uint32_t>(dcx.size()));
        dcx.insert(dcx.end(), pcxs[i].begin(), pcxs[i].end());
    }
    return dcx;
}

// The judge page as Ghostscript's `device` writes it at that size, and
// (for pbmraw) what it renders.
std::string GhostscriptFile(const TempDir& dir, const std::string& device, const PageSize& size) {
    const std::string name = device + std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string path = dir.File(name + (device == "pbmraw" ? ".pbm" : ".pcx"));
    EXPECT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" + size.resolution + " -g" +
                           std::to_string(size.width) + "x" + std::to_string(size.height) + " -sOutputFile=" + path +
                           " " + FixturePath("judge-page.ps")));
    return path;
}

PixelRows PbmRows(const std::string& path) {
    PixelRows rows;
    EXPECT_TRUE(ReadPbm(path, rows)) << path;
    return rows;
}

// An A4 width and one that is not a multiple of 8 (so the last byte of a
// line is part padding, and the line is padded to 216 bytes).
const PageSize kMonoPages[] = {{1728, 1100, "204x196"}, {1725, 500, "200x200"}};

#define QUILLON_REQUIRE_DCX_TOOLS()          \
    QUILLON_REQUIRE_TOOL("gs");              \
    QUILLON_REQUIRE_TOOL("convert-im6.q16"); \
    QUILLON_REQUIRE_TOOL("pcxtoppm");        \
    QUILLON_REQUIRE_TOOL("ppmtopcx");        \
    QUILLON_REQUIRE_TOOL("tiffinfo")

TEST(DcxJudge, ImageMagickPagesReadLikeNetpbm) {
    QUILLON_REQUIRE_DCX_TOOLS();
    TempDir dir;
    const std::string dcx = ImageMagickDcx(dir, RenderPages(dir));
    const auto expected = NetpbmPages(dir, dcx);
    ASSERT_EQ(expected.size(), std::size(kPages));
    Document d;
    ExpectSamePages(expected, d.Pages(dcx), "ImageMagick DCX");
    EXPECT_EQ(d.doc.page.xResolution, 204);
    EXPECT_EQ(d.doc.page.yResolution, 196);
}

// ppmtopcx writes white as 1 bits, the PCX way, so its pages read as the
// PBM files they came from.
TEST(DcxJudge, NetpbmPagesReadLikeTheirPbm) {
    QUILLON_REQUIRE_DCX_TOOLS();
    TempDir dir;
    const auto pbms = RenderPages(dir);
    std::vector<PixelRows> expected;
    std::vector<std::vector<uint8_t>> pcxs;
    for (size_t i = 0; i < pbms.size(); ++i) {
        const std::string pcx = dir.File("netpbm" + std::to_string(i) + ".pcx");
        ASSERT_TRUE(RunCommand("ppmtopcx " + pbms[i] + " > " + pcx + " 2>/dev/null"));
        pcxs.push_back(ReadFileBytes(pcx));
        PixelRows rows;
        ASSERT_TRUE(ReadPbm(pbms[i], rows));
        expected.push_back(std::move(rows));
    }
    WriteFileBytes(dir.File("netpbm.dcx"), JoinedIntoDcx(pcxs));
    Document d;
    ExpectSamePages(expected, d.Pages(dir.File("netpbm.dcx")), "netpbm DCX");
}

// pcxmono writes 1 bits for white, as a PCX reader takes them: the pages
// hold Ghostscript's own rendering, at its width (not the line's), with
// its resolutions; converted, libtiff reads the same pixels widened with
// white to the row size, 1728 for both.
TEST(DcxJudge, GhostscriptPcxmonoPagesShowWhatPbmrawRenders) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    std::vector<std::vector<uint8_t>> pcxs;
    std::vector<PixelRows> expected;
    for (const PageSize& size : kMonoPages) {
        pcxs.push_back(ReadFileBytes(GhostscriptFile(dir, "pcxmono", size)));
        expected.push_back(PbmRows(GhostscriptFile(dir, "pbmraw", size)));
        ASSERT_EQ(expected.back().size(), static_cast<size_t>(size.height));
        ASSERT_EQ(expected.back()[0].size(), static_cast<size_t>(size.width));
    }
    const std::string dcx = dir.File("gs.dcx");
    ASSERT_TRUE(WriteFileBytes(dcx, JoinedIntoDcx(pcxs)));
    Document d;
    ExpectSamePages(expected, d.Pages(dcx), "Ghostscript pcxmono DCX");
    const uint16_t resolutions[][2] = {{204, 196}, {200, 200}};
    for (int i = 0; i < 2; ++i) {
        d.doc.LoadPage(kKindDcx, i);
        EXPECT_EQ(d.doc.page.xResolution, resolutions[i][0]) << i;
        EXPECT_EQ(d.doc.page.yResolution, resolutions[i][1]) << i;
        EXPECT_EQ(d.doc.PageProblem(i), "") << i;
    }

    const std::string out = dir.File("gs.tif");
    ASSERT_EQ(d.doc.ConvertToTiff(out, kKindDcx), 0);
    EXPECT_TRUE(TiffinfoIsQuiet(out));
    const auto written = LibtiffPages(out);
    ASSERT_EQ(written.size(), 2u);
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].compression, COMPRESSION_PACKBITS) << i;
        EXPECT_EQ(FirstDifference(Widened(expected[i], 1728), written[i].rows), "") << i;
    }
}

// Ghostscript's grey (8 bits in one plane), 16-colour (1 bit in four
// planes) and 24-bit colour (8 bits in three planes) PCX pages between
// pcxmono pages: they give no page, the document says why, the viewer
// shows the fax pages around them, and conversion leaves them out
// instead of writing pages 13824 or 41472 pixels wide.
TEST(DcxJudge, GhostscriptGreyAndColourPagesGiveNoPage) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    const PageSize size{1728, 400, "204x98"};
    const std::string devices[] = {"pcxmono", "pcxgray", "pcx16", "pcx24b", "pcxmono"};
    std::vector<std::vector<uint8_t>> pcxs;
    for (const std::string& device : devices) pcxs.push_back(ReadFileBytes(GhostscriptFile(dir, device, size)));
    const PixelRows expected = PbmRows(GhostscriptFile(dir, "pbmraw", size));
    const std::string dcx = dir.File("mixed.dcx");
    ASSERT_TRUE(WriteFileBytes(dcx, JoinedIntoDcx(pcxs)));

    Document d;
    ASSERT_EQ(d.doc.Open(dcx, kKindDcx), 0);
    ASSERT_EQ(d.doc.pageCount, 5);
    const char* problems[] = {nullptr, "8 bits per pixel in 1 plane", "1 bit per pixel in 4 planes",
                              "8 bits per pixel in 3 planes", nullptr};
    for (int i = 0; i < 5; ++i) {
        d.doc.LoadPage(kKindDcx, i);
        if (problems[i] == nullptr) {
            EXPECT_EQ(FirstDifference(expected, RowsOf(d.doc.page)), "") << devices[i];
            EXPECT_EQ(d.doc.PageProblem(i), "") << devices[i];
        } else {
            EXPECT_FALSE(d.doc.HasImage()) << devices[i];
            EXPECT_NE(d.doc.PageProblem(i).find(problems[i]), std::string::npos)
                << devices[i] << ": " << d.doc.PageProblem(i);
        }
    }

    const std::string out = dir.File("mixed.tif");
    ASSERT_EQ(d.doc.ConvertToTiff(out, kKindDcx), 0);
    EXPECT_TRUE(TiffinfoIsQuiet(out));
    const auto written = LibtiffPages(out);
    ASSERT_EQ(written.size(), 2u);
    for (const LibtiffPage& page : written) EXPECT_EQ(FirstDifference(expected, page.rows), "");

    // The command line names the pages it leaves out, and its status says
    // the output lacks some.
    const std::string err = dir.File("err");
    const int status = std::system(
        (std::string(QUILLON_CLI_PATH) + " convert " + dcx + " -o " + dir.File("cli.tif") + " 2>" + err).c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    const std::vector<uint8_t> bytes = ReadFileBytes(err);
    const std::string said(bytes.begin(), bytes.end());
    for (int page : {2, 3, 4}) {
        EXPECT_NE(said.find("page " + std::to_string(page) + " is a PCX page of"), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("page 1 "), std::string::npos) << said;
}

TEST(DcxJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_DCX_TOOLS();
    TempDir dir;
    const std::string dcx = ImageMagickDcx(dir, RenderPages(dir));
    std::vector<PixelRows> viewer;
    {
        Document d;
        // Rows are padded to an even number of bytes.
        for (const PixelRows& rows : d.Pages(dcx)) {
            viewer.push_back(Widened(rows, (rows[0].size() + 15) / 16 * 16));
        }
    }
    ASSERT_EQ(viewer.size(), std::size(kPages));

    Document single;
    ASSERT_EQ(single.doc.Open(dcx, kKindDcx), 0);
    const std::string out = dir.File("out.tif");
    ASSERT_EQ(single.doc.ConvertToTiff(out, kKindDcx), 0);
    EXPECT_TRUE(TiffinfoIsQuiet(out));
    const auto written = LibtiffPages(out);
    std::vector<PixelRows> rows;
    for (const LibtiffPage& p : written) {
        EXPECT_EQ(p.compression, COMPRESSION_PACKBITS);
        rows.push_back(p.rows);
    }
    ExpectSamePages(viewer, rows, "converted");

    Document split(1);
    ASSERT_EQ(split.doc.Open(dcx, kKindDcx), 0);
    ASSERT_EQ(split.doc.ConvertToTiff(dir.File("a.b.tif"), kKindDcx), 0);
    for (size_t i = 0; i < viewer.size(); ++i) {
        const std::string file = dir.File("a.b00" + std::to_string(i + 1) + ".tif");
        EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
        const auto page = LibtiffPages(file);
        ASSERT_EQ(page.size(), 1u) << file;
        EXPECT_EQ(FirstDifference(viewer[i], page[0].rows), "") << file;
    }
}

}  // namespace
}  // namespace quillon::testing
