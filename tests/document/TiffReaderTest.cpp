#include "document/TiffReader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffBuilder.h"

namespace quillon {
namespace {

using testing::FaxPage;
using testing::PixelRows;
using testing::TiffBuilder;
using testing::TiffPageLayout;

struct OpenTiff {
    testing::TempDir dir;
    TiffReader reader;
    BilevelPage page;
    int signature = 0;

    explicit OpenTiff(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("t.tif");
        testing::WriteFileBytes(path, bytes);
        reader.OpenFile(path);
        signature = reader.CheckSignature();
        if (signature == 0) reader.CountPages();
    }
    void Load(int index) { reader.LoadPage(index, page); }
};

// A G4 page coded by the test encoder, split into strips of `rowsPerStrip`.
TiffPageLayout G4Page(const PixelRows& rows, uint32_t rowsPerStrip, uint32_t length = 0) {
    std::vector<std::vector<uint8_t>> strips;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (size_t y = 0; y < rows.size(); y += rowsPerStrip) {
        const size_t end = std::min(rows.size(), y + rowsPerStrip);
        strips.push_back(testing::Encode(PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(y),
                                                   rows.begin() + static_cast<std::ptrdiff_t>(end)),
                                         o));
    }
    const uint32_t width = static_cast<uint32_t>(rows[0].size());
    return FaxPage(width, length ? length : static_cast<uint32_t>(rows.size()), 4, rowsPerStrip, strips);
}

TEST(TiffReader, SignatureChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const Case cases[] = {
        {"little-endian", {'I', 'I', 42, 0, 8, 0, 0, 0}, 0},
        {"big-endian", {'M', 'M', 0, 42, 0, 0, 0, 8}, 0},
        {"Faxwizard", {'F', 'F', 42, 0, 8, 0, 0, 0}, 0},
        {"magic 43", {'I', 'I', 43, 0, 8, 0, 0, 0}, -4},
        {"unknown mark", {'I', 'M', 42, 0, 8, 0, 0, 0}, -4},
        {"short header", {'I', 'I', 42}, -3},
    };
    for (const Case& c : cases) {
        OpenTiff t(c.bytes);
        EXPECT_EQ(t.signature, c.result) << c.name;
        EXPECT_EQ(t.reader.IsOpen(), c.result == 0) << c.name;
    }
    TiffReader closed;
    EXPECT_EQ(closed.CheckSignature(), -1);
}

TEST(TiffReader, ByteOrdersDecodeToTheSamePage) {
    const PixelRows rows = testing::PatternRows(300, 40, 5);
    std::vector<std::vector<uint8_t>> results;
    for (auto [big, mark] : {std::pair{false, 0}, std::pair{true, 0}, std::pair{false, 0x4646}}) {
        TiffBuilder b(big, static_cast<uint16_t>(mark));
        b.AddPage(G4Page(rows, 16));
        OpenTiff t(b.Build());
        ASSERT_EQ(t.signature, 0);
        t.Load(0);
        EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(t.page)), "") << big << mark;
        EXPECT_EQ(t.page.xResolution, 204);
        EXPECT_EQ(t.page.yResolution, 196);
    }
}

TEST(TiffReader, ResolutionRules) {
    struct Case {
        const char* name;
        std::vector<testing::TiffField> resolutions;
        uint16_t x, y;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"204 by 196", {{282, 5, {204, 1}}, {283, 5, {196, 1}}}, 204, 196},
        {"vertical denominator 0", {{282, 5, {200, 1}}, {283, 5, {98, 0}}}, 200, 200},
        {"integer division", {{282, 5, {2040, 10}}, {283, 5, {1961, 10}}}, 204, 196},
    };
    for (const Case& c : cases) {
        TiffPageLayout page = G4Page(testing::BlankRows(64, 4), 4);
        std::erase_if(page.fields, [](const testing::TiffField& f) { return f.tag == 282 || f.tag == 283; });
        page.fields.insert(page.fields.end(), c.resolutions.begin(), c.resolutions.end());
        TiffBuilder b;
        b.AddPage(page);
        OpenTiff t(b.Build());
        t.Load(0);
        EXPECT_EQ(t.page.xResolution, c.x) << c.name;
        EXPECT_EQ(t.page.yResolution, c.y) << c.name;
        EXPECT_EQ(t.page.height, 4) << c.name;
    }
}

TEST(TiffReader, StripsStackUpToTheImageLength) {
    // Three strips of 100 rows; the image says 250.
    const PixelRows rows = testing::PatternRows(200, 300, 9);
    TiffBuilder b;
    b.AddPage(G4Page(rows, 100, 250));
    OpenTiff t(b.Build());
    t.Load(0);
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 250), testing::RowsOf(t.page)), "");
}

TEST(TiffReader, TwoStripsInShortEntries) {
    const PixelRows rows = testing::PatternRows(120, 20, 2);
    TiffPageLayout page = G4Page(rows, 10);
    page.stripTableType = 3;
    TiffBuilder b;
    b.AddPage(page);
    OpenTiff t(b.Build());
    t.Load(0);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(t.page)), "");
}

TEST(TiffReader, AZeroByteStripEndsThePage) {
    const PixelRows rows = testing::PatternRows(120, 30, 2);
    TiffPageLayout page = G4Page(rows, 10);
    page.strips[1].clear();
    TiffBuilder b;
    b.AddPage(page);
    OpenTiff t(b.Build());
    t.Load(0);
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 10), testing::RowsOf(t.page)), "");
}

TEST(TiffReader, AStripGivesItsRowsPerStripAndTheLastOneWhatIsLeft) {
    const PixelRows rows = testing::PatternRows(120, 40, 4);
    const auto Rows = [&](size_t from, size_t to) {
        return PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(from),
                         rows.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const auto Join = [](PixelRows a, const PixelRows& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    struct Case {
        const char* name;
        TiffPageLayout page;
        PixelRows expected;
    };
    const Case cases[] = {
        // Rows a strip codes past its RowsPerStrip are not the next
        // strip's, as libtiff reads them.
        {"first strip codes too many",
         FaxPage(120, 20, 4, 10, {testing::Encode(Rows(0, 15), o), testing::Encode(Rows(20, 30), o)}),
         Join(Rows(0, 10), Rows(20, 30))},
        // A single strip whose RowsPerStrip understates it is the page.
        {"one strip, RowsPerStrip 10", FaxPage(120, 40, 4, 10, {testing::Encode(rows, o)}), rows},
    };
    for (const Case& c : cases) {
        TiffBuilder b;
        b.AddPage(c.page);
        OpenTiff t(b.Build());
        t.Load(0);
        EXPECT_EQ(testing::FirstDifference(c.expected, testing::RowsOf(t.page)), "") << c.name;
    }
}

TEST(TiffReader, ManyStripsCostTheirRowsNotTheImageEach) {
    // 30000 strip entries over one strip of a single white row. Each strip
    // used to have the rest of the 4096 x 30000 image reserved and cleared
    // for it, some 230 GB in all: minutes, if it did not run out of
    // memory. The bound only catches that, with room for a loaded machine
    // and the sanitizers.
    testing::BitWriter white;
    white.Put("1 000000000001 000000000001");
    const std::vector<uint8_t> noCode(4, 0);  // zeros: no G4 code, no row
    struct Case {
        uint32_t rowsPerStrip;
        std::vector<uint8_t> strip;
        int height;
    };
    // RowsPerStrip 1: every entry is a row. RowsPerStrip past the image
    // length, or 0 as if it were missing: every entry still gives the row
    // it codes, and entries that code none cost no more than their bytes.
    for (const Case& c : {Case{1, white.Bytes(), 30000}, Case{0xFFFFFFFF, white.Bytes(), 30000},
                          Case{0, white.Bytes(), 30000}, Case{0xFFFFFFFF, noCode, 0}}) {
        TiffPageLayout page = FaxPage(4096, 30000, 4, c.rowsPerStrip, {c.strip});
        page.omitStrips = true;
        page.fields.push_back({273, 4, std::vector<uint32_t>(30000, 8)});
        page.fields.push_back({279, 4, std::vector<uint32_t>(30000, static_cast<uint32_t>(c.strip.size()))});
        TiffBuilder b;
        b.AddPage(page);
        OpenTiff t(b.Build());
        const auto start = std::chrono::steady_clock::now();
        t.Load(0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(t.page.height, c.height) << c.rowsPerStrip;
        EXPECT_LT(took, std::chrono::seconds(60)) << c.rowsPerStrip;
    }
}

// Stretches of uncompressed mode decode whatever T4Options and T6Options
// say of the mode (bit 1): conversions copy other files' coded data into
// TIFF pages whose options do not say.
TEST(TiffReader, UncompressedModeWhateverTheOptionsSay) {
    const PixelRows rows = testing::PatternRows(120, 10, 4);
    struct Case {
        const char* name;
        testing::Scheme scheme;
        uint16_t compression;
        uint16_t optionsTag;
        uint32_t without, with;  // the options without and with the bit
    };
    const Case cases[] = {
        {"G3 1D", testing::Scheme::kG3OneD, 3, 292, 0, 2},
        {"G3 2D", testing::Scheme::kG3TwoD, 3, 292, 1, 3},
        {"G4", testing::Scheme::kG4, 4, 293, 0, 2},
    };
    for (const Case& c : cases) {
        testing::EncodeOptions o;
        o.scheme = c.scheme;
        o.k = 2;
        o.stretches.assign(rows.size(), testing::UncompressedStretch{0, 70});
        for (bool allowed : {false, true}) {
            TiffPageLayout page = FaxPage(120, 10, c.compression, 10, {testing::Encode(rows, o)});
            page.fields.push_back({c.optionsTag, 4, {allowed ? c.with : c.without}});
            TiffBuilder b;
            b.AddPage(page);
            OpenTiff t(b.Build());
            t.Load(0);
            EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(t.page)), "") << c.name << " " << allowed;
        }
    }
}

TEST(TiffReader, UncompressedAndPackBitsStrips) {
    // One row of 16 pixels; photometric 0 (white is 0) and fill order 2:
    // the stored byte 0x01 is complemented to 0xFE, then reversed to 0x7F.
    // PackBits data is reversed whole, its headers too: 0x80 is the header 1.
    for (uint16_t compression : {uint16_t{1}, uint16_t{32773}}) {
        const std::vector<uint8_t> strip = compression == 1 ? std::vector<uint8_t>{0x01, 0x80}
                                                            : std::vector<uint8_t>{0x80, 0x01, 0x80};
        TiffPageLayout page = FaxPage(16, 1, compression, 1, {strip});
        page.fields.push_back({266, 3, {2}});
        TiffBuilder b;
        b.AddPage(page);
        OpenTiff t(b.Build());
        t.Load(0);
        ASSERT_EQ(t.page.height, 1) << compression;
        EXPECT_EQ(t.page.Row(0)[0], 0x7F) << compression;
        EXPECT_EQ(t.page.Row(0)[1], 0xFE) << compression;
        EXPECT_EQ(t.page.coding, compression == 1 ? kCodingUncompressed : kCodingPackBits);
    }
}

TEST(TiffReader, PagesThatGiveNoImage) {
    struct Case {
        const char* name;
        TiffPageLayout page;
    };
    TiffPageLayout eightBit = G4Page(testing::BlankRows(64, 4), 4);
    for (auto& f : eightBit.fields) {
        if (f.tag == 258) f.values = {8};
    }
    TiffPageLayout lzw = G4Page(testing::BlankRows(64, 4), 4);
    for (auto& f : lzw.fields) {
        if (f.tag == 259) f.values = {5};
    }
    TiffPageLayout huge = G4Page(testing::BlankRows(64, 4), 4);
    for (auto& f : huge.fields) {
        if (f.tag == 256) f.values = {100000};
        if (f.tag == 257) f.values = {0x7FFFFFFF};
    }
    TiffPageLayout noStrips = G4Page(testing::BlankRows(64, 4), 4);
    noStrips.omitStrips = true;
    for (const Case& c : {Case{"8 bits per sample", eightBit}, Case{"LZW", lzw}, Case{"absurd size", huge},
                          Case{"no strips", noStrips}}) {
        TiffBuilder b;
        b.AddPage(c.page);
        OpenTiff t(b.Build());
        t.Load(0);
        EXPECT_FALSE(t.page.width > 0 && t.page.height > 0) << c.name;
    }
}

TEST(TiffReader, StripsPastTheEndOfTheFile) {
    TiffPageLayout page = G4Page(testing::PatternRows(64, 8, 1), 8);
    TiffBuilder b;
    b.AddPage(page);
    std::vector<uint8_t> bytes = b.Build();
    // Point the strip 1 MiB past the end.
    OpenTiff probe(bytes);
    probe.reader.ReadDirectory(probe.reader.pageTable.Entry(0));
    TiffPageTags tags;
    probe.reader.ParseTags(static_cast<int>(probe.reader.entries.size()), tags);
    const uint32_t stripAt = probe.reader.ReadStripLocation(0, tags).offset;
    ASSERT_GT(stripAt, 0u);
    for (size_t i = 8; i + 12 <= bytes.size(); ++i) {
        // The StripOffsets entry: tag 273, type 4, count 1.
        if (bytes[i] == 0x11 && bytes[i + 1] == 0x01 && bytes[i + 2] == 4) {
            bytes[i + 8] = 0;
            bytes[i + 9] = 0;
            bytes[i + 10] = 0x10;
            bytes[i + 11] = 0;
        }
    }
    OpenTiff t(bytes);
    t.Load(0);
    EXPECT_EQ(t.page.height, 0);
}

TEST(TiffReader, PageIndexPastTheEndLeavesThePage) {
    TiffBuilder b;
    b.AddPage(G4Page(testing::PatternRows(64, 8, 3), 8));
    OpenTiff t(b.Build());
    t.Load(0);
    ASSERT_EQ(t.page.height, 8);
    t.Load(1);
    EXPECT_EQ(t.page.height, 8);
    EXPECT_EQ(t.page.width, 64);
}

TEST(TiffReader, DirectoryChainsThatLoopEnd) {
    for (int loopTo : {0, 1}) {
        TiffBuilder b;
        for (int i = 0; i < 3; ++i) b.AddPage(G4Page(testing::BlankRows(16, 2), 2));
        OpenTiff t(b.Build(loopTo));
        EXPECT_EQ(t.reader.pageTable.count(), 3) << loopTo;
    }
    for (const char* name : {"test_ifd_loop_to_self.tif", "test_ifd_loop_to_first.tif", "test_ifd_loop_subifd.tif",
                             "test_two_ifds.tif"}) {
        TiffReader reader;
        reader.OpenFile(testing::FixturePath(std::string("peer/libtiff/") + name));
        ASSERT_EQ(reader.CheckSignature(), 0) << name;
        EXPECT_LE(reader.CountPages(), 8) << name;
        BilevelPage page;
        for (int i = 0; i < reader.pageTable.count(); ++i) reader.LoadPage(i, page);
        // 8-bit pages give no image.
        EXPECT_EQ(page.height, 0) << name;
    }
}

TEST(TiffReader, PeerBilevelFilesDecodeLikeTheirReferences) {
    struct Case {
        const char* tiff;
        const char* reference;
    };
    for (const Case& c : {Case{"miniswhite-1c-1b.tiff", "miniswhite-1c-1b.ref.pbm"},
                          Case{"testfax4.tiff", "testfax4.ref.pbm"}}) {
        TiffReader reader;
        reader.OpenFile(testing::FixturePath(std::string("peer/libtiff/") + c.tiff));
        ASSERT_EQ(reader.CheckSignature(), 0);
        ASSERT_EQ(reader.CountPages(), 1);
        BilevelPage page;
        reader.LoadPage(0, page);
        PixelRows expected;
        ASSERT_TRUE(testing::ReadPbm(testing::FixturePath(std::string("peer/libtiff/") + c.reference), expected));
        EXPECT_EQ(testing::FirstDifference(expected, testing::RowsOf(page)), "") << c.tiff;
    }
    // A palette image is no fax page, but must be read safely.
    TiffReader palette;
    palette.OpenFile(testing::FixturePath("peer/libtiff/palette-1c-1b.tiff"));
    ASSERT_EQ(palette.CheckSignature(), 0);
    palette.CountPages();
    BilevelPage page;
    palette.LoadPage(0, page);
    EXPECT_LE(page.height, 151);
}

}  // namespace
}  // namespace quillon
