// WinFax files wrapped round Ghostscript's Group 3 and Group 4 data (bits
// reversed, as WinFax stores them) read through the fax document exactly as
// libtiff decodes the Ghostscript TIFF pages they came from, and our TIFF
// conversions, whole and split, read back by libtiff hold the viewer's rows.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"
#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff's complaints while a test reads a file: every error and every
// warning (such as a premature end of the coded rows) but the note about
// T4Options on pages that are not Group 3.
int g_libtiffComplaints = 0;
void CountError(const char*, const char*, va_list) { ++g_libtiffComplaints; }
void CountWarning(const char*, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (std::strstr(text, "tag 292") == nullptr) ++g_libtiffComplaints;
}

struct LibtiffPage {
    PixelRows rows;  // 1 = black
    uint32_t length = 0;
    uint16_t compression = 0;
    uint32_t t4Options = 0;
    uint16_t fillOrder = 0;
    float yResolution = 0;
};

// Every page of a bilevel TIFF file as libtiff decodes it.
std::vector<LibtiffPage> LibtiffPages(const std::string& path) {
    std::vector<LibtiffPage> pages;
    TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return pages;
    TIFF* t = tiff.get();
    do {
        LibtiffPage page;
        uint32_t width = 0, length = 0;
        uint16_t photometric = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
        page.length = length;
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &page.fillOrder);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &page.yResolution);
        if (page.compression == COMPRESSION_CCITTFAX3) TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &page.t4Options);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)));
        for (uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(t, line.data(), y) < 0) break;
            PixelRow row(width);
            for (uint32_t x = 0; x < width; ++x) {
                const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
                row[x] = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : bit ^ 1);
            }
            page.rows.push_back(std::move(row));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(t));
    return pages;
}

// libtiff's pages of a file, and the complaints it made reading them.
std::vector<LibtiffPage> LibtiffPagesCountingComplaints(const std::string& path, int& complaints) {
    g_libtiffComplaints = 0;
    const TIFFErrorHandler previousError = TIFFSetErrorHandler(CountError);
    const TIFFErrorHandler previousWarning = TIFFSetWarningHandler(CountWarning);
    std::vector<LibtiffPage> pages = LibtiffPages(path);
    TIFFSetErrorHandler(previousError);
    TIFFSetWarningHandler(previousWarning);
    complaints = g_libtiffComplaints;
    return pages;
}

// The coded bytes of the one strip of a TIFF file's first page (not
// chopped into pieces, as libtiff otherwise does with large plain strips).
std::vector<uint8_t> RawStrip(const std::string& path) {
    std::vector<uint8_t> bytes;
    TiffHandle tiff(TIFFOpen(path.c_str(), "rc"));
    if (!tiff || TIFFNumberOfStrips(tiff.get()) != 1) return bytes;
    uint64_t* byteCounts = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    bytes.resize(static_cast<size_t>(byteCounts[0]));
    TIFFReadRawStrip(tiff.get(), 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    return bytes;
}

std::vector<uint8_t> ReversedBits(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = kBitReversal[b];
    return bytes;
}

// One page of the judge drawing made by a Ghostscript TIFF device as a
// single strip: its coded bytes and libtiff's rows. The drawing is
// stretched across pages wider than 1728 pixels: a Group 4 page whose
// right part is white is the same data as a narrower page.
struct GhostscriptPage {
    std::vector<uint8_t> coded;
    PixelRows rows;
};

bool MakePage(const TempDir& dir, const std::string& device, int width, int height, int yResolution,
              GhostscriptPage& page) {
    const std::string tif = dir.File(device + std::to_string(width) + ".tif");
    const std::string stretch = width > 1728 ? " -c '" + std::to_string(width / 1728.0) + " 1 scale' -f" : "";
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -dAdjustWidth=0 -dMaxStripSize=0 -sDEVICE=" + device +
                                " -r204x" + std::to_string(yResolution) + " -g" + std::to_string(width) + "x" +
                                std::to_string(height) + " -sOutputFile=" + tif + stretch + " " +
                                FixturePath("judge-page.ps");
    if (!RunCommand(command)) return false;
    page.coded = RawStrip(tif);
    const std::vector<LibtiffPage> pages = LibtiffPages(tif);
    if (pages.size() != 1 || page.coded.empty()) return false;
    page.rows = pages[0].rows;
    return page.rows.size() == static_cast<size_t>(height);
}

struct WinFaxPage {
    uint16_t width;
    uint16_t height;  // as stored; 0 for none
    uint8_t coding;   // 0 Group 3 1D, else Group 4
    uint8_t resolution;
    std::vector<uint8_t> data;  // least significant bit first
};

// Headers chained through all four terms of the link: K x M, the data
// length, A and B.
std::vector<uint8_t> BuildWinFax(const std::vector<WinFaxPage>& pages) {
    std::vector<uint8_t> file;
    for (const WinFaxPage& p : pages) {
        const auto at = static_cast<uint32_t>(file.size());
        std::vector<uint8_t> header(128, 0);
        header[0] = 0x0B;
        header[1] = 0x23;
        PutLe16(&header[3], p.width);
        PutLe16(&header[5], p.height);
        header[7] = p.coding;
        PutLe32(&header[89], at + 16);
        PutLe32(&header[105], 80);
        header[113] = 4;
        header[114] = 8;
        header[115] = p.resolution;
        PutLe32(&header[116], static_cast<uint32_t>(p.data.size()));
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), p.data.begin(), p.data.end());
    }
    return file;
}

class WinFaxDocument {
public:
    explicit WinFaxDocument(const std::string& path, uint8_t splitPages = 0) {
        doc.SetTempPaths(scratch_.File("qlstmp.tmp"), scratch_.File("segtemp.tmp"), scratch_.File("qlvtif.tmp"));
        doc.SetDetectionSettings(DetectionSettings{.SplitPages = splitPages});
        opened = doc.Open(path, kKindWinFax);
    }
    std::vector<PixelRows> Pages() {
        std::vector<PixelRows> pages;
        for (int i = 0; i < doc.pageCount; ++i) {
            doc.LoadPage(kKindWinFax, i);
            pages.push_back(RowsOf(doc.page));
        }
        return pages;
    }

private:
    ScratchFolder scratch_;

public:
    FaxDocument doc;
    int opened = -1;
};

bool TiffinfoIsQuiet(const std::string& path) {
    return RunCommand("tiffinfo " + path + " 2>&1 >/dev/null | grep -v 'tag 292' | grep -q . && exit 1 || exit 0");
}

struct Fixture {
    std::string path;
    std::vector<PixelRows> reference;
    std::vector<WinFaxPage> pages;
};

// Three pages: Group 3 at 1728 (100 lines per inch), Group 4 at 2432 (200)
// and Group 3 with no size in its header (400).
bool MakeFixture(const TempDir& dir, Fixture& f) {
    GhostscriptPage g3, g4, fine;
    if (!MakePage(dir, "tiffg3", 1728, 1100, 98, g3) || !MakePage(dir, "tiffg4", 2432, 1100, 98, g4) ||
        !MakePage(dir, "tiffg3", 1728, 2200, 196, fine)) {
        return false;
    }
    f.pages = {{1728, 1100, 0, 0, ReversedBits(g3.coded)},
               {2432, 1100, 1, 1, ReversedBits(g4.coded)},
               {0, 0, 0, 2, ReversedBits(fine.coded)}};
    f.reference = {g3.rows, g4.rows, fine.rows};
    f.path = dir.File("fax.fxs");
    return WriteFileBytes(f.path, BuildWinFax(f.pages));
}

TEST(WinFaxJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    WinFaxDocument win(f.path);
    ASSERT_EQ(win.opened, 0);
    ASSERT_EQ(win.doc.pageCount, 3);
    const std::vector<PixelRows> pages = win.Pages();
    const uint16_t yResolutions[] = {100, 200, 400};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FirstDifference(f.reference[i], pages[i]), "") << "page " << i;
        win.doc.LoadPage(kKindWinFax, i);
        EXPECT_EQ(win.doc.page.xResolution, 200);
        EXPECT_EQ(win.doc.page.yResolution, yResolutions[i]);
    }
}

TEST(WinFaxJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    Fixture f;
    ASSERT_TRUE(MakeFixture(dir, f));
    const uint16_t compressions[] = {COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3};
    const float yResolutions[] = {100, 200, 400};
    for (int split : {0, 1}) {
        WinFaxDocument win(f.path, static_cast<uint8_t>(split));
        ASSERT_EQ(win.opened, 0);
        const std::vector<PixelRows> viewer = win.Pages();
        ASSERT_EQ(viewer.size(), 3u);
        const std::string out = dir.File(split ? "split.tif" : "whole.tif");
        ASSERT_EQ(win.doc.ConvertToTiff(out, kKindWinFax), 0);
        std::vector<std::string> files;
        if (split) {
            for (const char* name : {"split001.tif", "split002.tif", "split003.tif"}) files.push_back(dir.File(name));
        } else {
            files.push_back(out);
        }
        std::vector<LibtiffPage> converted;
        for (const std::string& file : files) {
            EXPECT_TRUE(TiffinfoIsQuiet(file)) << file;
            int complaints = 0;
            std::vector<LibtiffPage> pages = LibtiffPagesCountingComplaints(file, complaints);
            EXPECT_EQ(complaints, 0) << file;
            EXPECT_EQ(pages.size(), split ? 1u : 3u) << file;
            for (LibtiffPage& p : pages) converted.push_back(std::move(p));
        }
        ASSERT_EQ(converted.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const LibtiffPage& p = converted[i];
            EXPECT_EQ(FirstDifference(viewer[i], p.rows), "") << "split " << split << " page " << i;
            EXPECT_EQ(p.length, viewer[i].size()) << i;
            EXPECT_EQ(p.compression, compressions[i]) << i;
            EXPECT_EQ(p.fillOrder, FILLORDER_LSB2MSB) << i;
            if (p.compression == COMPRESSION_CCITTFAX3) {
                EXPECT_EQ(p.t4Options, 4u) << i;
            }
            EXPECT_EQ(p.yResolution, yResolutions[i]) << i;
        }
    }
}

}  // namespace
}  // namespace quillon::testing
