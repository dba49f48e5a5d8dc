// DCX files made by ImageMagick, and PCX pages made by netpbm's ppmtopcx
// gathered into a DCX file, read through the fax document: every page
// holds the rows netpbm reads from the same PCX bytes. Our conversions,
// read back by libtiff, hold the viewer's rows, widened with white to the
// row size in bits.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"
#include "formats/DcxReader.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

struct LibtiffPage {
    uint16_t compression = 0;
    PixelRows rows;  // 1 = black
};

std::vector<LibtiffPage> LibtiffPages(const std::string& path) {
    std::vector<LibtiffPage> pages;
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    do {
        uint32_t width = 0, length = 0;
        uint16_t photometric = 0;
        LibtiffPage page;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &page.compression);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
        for (uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(tiff.get(), line.data(), y) < 0) break;
            PixelRow row(width);
            for (uint32_t x = 0; x < width; ++x) {
                const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
                row[x] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
            }
            page.rows.push_back(std::move(row));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}

// libtiff reads the file without complaint; notes about T4Options on pages
// that are not Group 3 are the only messages allowed.
bool TiffinfoIsClean(const std::string& path) {
    return RunCommand("tiffinfo " + path +
                      " 2>&1 >/dev/null | grep -v 'tag 292' | grep -q . && exit 1 || exit 0");
}

struct Document {
    ScratchFolder scratch;
    FaxDocument doc;
    explicit Document(uint8_t splitPages = 0) {
        doc.SetTempPaths(scratch.File("p"), scratch.File("s"), scratch.File("a"));
        doc.SetDetectionSettings(50, 3, 0, 0, 1, 1728, splitPages, 0);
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

#define QUILLON_REQUIRE_DCX_TOOLS()              \
    QUILLON_REQUIRE_TOOL("gs");                  \
    QUILLON_REQUIRE_TOOL("convert-im6.q16");     \
    QUILLON_REQUIRE_TOOL("pcxtoppm");            \
    QUILLON_REQUIRE_TOOL("ppmtopcx");            \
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
    std::vector<uint8_t> dcx(4 + 4 * (pcxs.size() + 1), 0);
    PutLe32(dcx.data(), kDcxMagic);
    for (size_t i = 0; i < pcxs.size(); ++i) {
        PutLe32(&dcx[4 + 4 * i], static_cast<uint32_t>(dcx.size()));
        dcx.insert(dcx.end(), pcxs[i].begin(), pcxs[i].end());
    }
    WriteFileBytes(dir.File("netpbm.dcx"), dcx);
    Document d;
    ExpectSamePages(expected, d.Pages(dir.File("netpbm.dcx")), "netpbm DCX");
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
    EXPECT_TRUE(TiffinfoIsClean(out));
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
        EXPECT_TRUE(TiffinfoIsClean(file)) << file;
        const auto page = LibtiffPages(file);
        ASSERT_EQ(page.size(), 1u) << file;
        EXPECT_EQ(FirstDifference(viewer[i], page[0].rows), "") << file;
    }
}

}  // namespace
}  // namespace quillon::testing
