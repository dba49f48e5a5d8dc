#include "container/LimitTexts.h"
#include "container/TiffReader.h"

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
    // Declared first so that it is destroyed last: the reader is gone before the folder with its
    // file is removed.
    testing::TempDir dir;
    TiffReader reader;
    BilevelPage page;
    int signature = 0;

    explicit OpenTiff(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("t.tif");
        testing::WriteFileBytes(path, bytes);
        reader.OpenFile(path);
        signature = reader.CheckSignature();
        // A file with a bad signature gets no page count. Tests of such files look at the
        // signature alone.
        if (signature == 0) reader.CountPages();
    }
    // The same page object is used for each load, so a load that changes nothing leaves the
    // earlier result visible.
    void Load(int index) { reader.LoadPage(index, page); }
};

// A G4 page coded by the test encoder, split into strips of `rowsPerStrip`.
TiffPageLayout G4Page(const PixelRows& rows, uint32_t rowsPerStrip, uint32_t length = 0) {
    std::vector<std::vector<uint8_t>> strips;
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    for (size_t y = 0; y < rows.size(); y += rowsPerStrip) {
        const size_t end = std::min(rows.size(), y + rowsPerStrip);
        strips.push_back(testing::Encode(
            PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(y), rows.begin() + static_cast<std::ptrdiff_t>(end)),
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
        const char* why;  // the note for page 1 once loaded, after "page 1 is "
    };
    // The headers that pass point at a directory past the end of the
    // eight bytes.
    const char* const pastTheEnd = "unreadable: its IFD offset points past the end of the file (IFD offset 8)";
    const Case cases[] = {
        {"little-endian", {'I', 'I', 42, 0, 8, 0, 0, 0}, 0, pastTheEnd},
        {"big-endian", {'M', 'M', 0, 42, 0, 0, 0, 8}, 0, pastTheEnd},
        {"Faxwizard", {'F', 'F', 42, 0, 8, 0, 0, 0}, 0, pastTheEnd},
        {"magic 43", {'I', 'I', 43, 0, 8, 0, 0, 0}, -4, "in a BigTIFF file, a layout this program does not read"},
        {"big-endian magic 43",
         {'M', 'M', 0, 43, 0, 0, 0, 8},
         -4,
         "in a BigTIFF file, a layout this program does not read"},
        {"magic 41", {'I', 'I', 41, 0, 8, 0, 0, 0}, -4, "unreadable: the header's version number is 41, not 42"},
        {"unknown mark",
         {'I', 'M', 42, 0, 8, 0, 0, 0},
         -4,
         "unreadable: the header's byte-order mark is neither II nor MM"},
        {"short header", {'I', 'I', 42}, -3, "unreadable: the file ends inside its TIFF header"},
        {"no directory", {'I', 'I', 42, 0, 0, 0, 0, 0}, 0, "unreadable: its IFD offset is 0"},
        {"directory far past the end",
         {'I', 'I', 42, 0, 0, 1, 0, 0},
         0,
         "unreadable: its IFD offset points past the end of the file (IFD offset 256)"},
    };
    for (const Case& c : cases) {
        OpenTiff t(c.bytes);
        EXPECT_EQ(t.signature, c.result) << c.name;
        EXPECT_EQ(t.reader.IsOpen(), c.result == 0) << c.name;
        t.Load(0);
        EXPECT_EQ(t.page.height, 0) << c.name;
        EXPECT_EQ(t.reader.PageProblem(0), c.why) << c.name;
    }
    TiffReader closed;
    EXPECT_EQ(closed.CheckSignature(), -1);
}

TEST(TiffReader, ByteOrdersDecodeToTheSamePage) {
    const PixelRows rows = testing::PatternRows(300, 40, 5);
    std::vector<std::vector<uint8_t>> results;
    // The third variant keeps little-endian order but replaces the mark with 0x4646, the letters
    // "FF" that the signature test accepts as well.
    for (auto [big, mark] : {std::pair{false, 0}, std::pair{true, 0}, std::pair{false, 0x4646}}) {
        TiffBuilder b(big, static_cast<uint16_t>(mark));
        // 40 rows in strips of 16 give strips of 16, 16 and 8 rows, so the strip tables are read
        // in both byte orders too.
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
    // Tags 282 and 283 hold fractions. A vertical denominator of 0 makes the reader use the
    // horizontal value, here 200, and other fractions are cut off and not rounded: 1961 / 10 gives
    // 196.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"204 by 196", {{282, 5, {204, 1}}, {283, 5, {196, 1}}}, 204, 196},
        {"vertical denominator 0", {{282, 5, {200, 1}}, {283, 5, {98, 0}}}, 200, 200},
        {"integer division", {{282, 5, {2040, 10}}, {283, 5, {1961, 10}}}, 204, 196},
    };
    for (const Case& c : cases) {
        TiffPageLayout page = G4Page(testing::BlankRows(64, 4), 4);
        // The layout comes with resolution fields of its own, which have to go first or the page
        // would carry both tags twice.
        std::erase_if(page.fields, [](const testing::TiffField& f) { return f.tag == 282 || f.tag == 283; });
        page.fields.insert(page.fields.end(), c.resolutions.begin(), c.resolutions.end());
        TiffBuilder b;
        b.AddPage(page);
        OpenTiff t(b.Build());
        t.Load(0);
        EXPECT_EQ(t.page.xResolution, c.x) << c.name;
        EXPECT_EQ(t.page.yResolution, c.y) << c.name;
        // Missing or odd resolutions must not keep the page from being decoded.
        EXPECT_EQ(t.page.height, 4) << c.name;
    }
}

TEST(TiffReader, StripsStackUpToTheImageLength) {
    // Three strips of 100 rows; the image says 250.
    const PixelRows rows = testing::PatternRows(200, 300, 9);
    TiffBuilder b;
    // The first two strips fill 200 rows, so 50 of the third strip's 100 rows are kept and the
    // rest is dropped.
    b.AddPage(G4Page(rows, 100, 250));
    OpenTiff t(b.Build());
    t.Load(0);
    EXPECT_EQ(testing::FirstDifference(PixelRows(rows.begin(), rows.begin() + 250), testing::RowsOf(t.page)), "");
}

TEST(TiffReader, TwoStripsInShortEntries) {
    const PixelRows rows = testing::PatternRows(120, 20, 2);
    TiffPageLayout page = G4Page(rows, 10);
    // Type 3 is a 16-bit value. Two of them fit in the four value bytes of a directory entry, so
    // the table sits in the entry itself and those bytes must not be taken for an offset.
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
    // The third strip still has its data, but the page ends after the first 10 rows: closing the
    // gap would move rows 20 to 29 up to a place where they don't belong.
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
    // In the first case the strip codes rows 0 to 14 but owns 10, so rows 10 to 14 are discarded
    // and the second strip starts at row 10 of the page. With a single strip there is no neighbour
    // to protect, and all 40 rows count.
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
    // Adding the bit adds 2 to the options. For G3 2D, bit 0 is set in both values because it
    // marks the two-dimensional coding itself.
    const Case cases[] = {
        {"G3 1D", testing::Scheme::kG3OneD, 3, 292, 0, 2},
        {"G3 2D", testing::Scheme::kG3TwoD, 3, 292, 1, 3},
        {"G4", testing::Scheme::kG4, 4, 293, 0, 2},
    };
    for (const Case& c : cases) {
        testing::EncodeOptions o;
        o.scheme = c.scheme;
        o.k = 2;
        // Gives each row an uncompressed stretch, so a decoder that heeded the option bit would
        // fail from the first row on.
        o.stretches.assign(rows.size(), testing::UncompressedStretch{0, 70});
        for (bool allowed : {false, true}) {
            TiffPageLayout page = FaxPage(120, 10, c.compression, 10, {testing::Encode(rows, o)});
            // The coded strip is the same in both rounds; the option value is all that changes.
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
        const std::vector<uint8_t> strip =
            compression == 1 ? std::vector<uint8_t>{0x01, 0x80} : std::vector<uint8_t>{0x80, 0x01, 0x80};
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
    TiffPageLayout twoSamples = G4Page(testing::BlankRows(64, 4), 4);
    twoSamples.fields.push_back({277, 3, {2}});
    TiffPageLayout tiled = G4Page(testing::BlankRows(64, 4), 4);
    tiled.fields.push_back({322, 3, {16}});
    TiffPageLayout deflate = G4Page(testing::BlankRows(64, 4), 4);
    for (auto& f : deflate.fields) {
        if (f.tag == 259) f.values = {32946};
    }
    TiffPageLayout noWidth = G4Page(testing::BlankRows(64, 4), 4);
    std::erase_if(noWidth.fields, [](const testing::TiffField& f) { return f.tag == 256; });
    const std::pair<Case, std::string> cases[] = {
        {Case{"8 bits per sample", eightBit}, "8-bit grey, not a bilevel fax page"},
        {Case{"two samples", twoSamples}, "2-bit colour, not a bilevel fax page"},
        {Case{"LZW", lzw}, "LZW-compressed, which is not a fax coding"},
        {Case{"old Deflate", deflate}, "ZIP (Deflate)-compressed, which is not a fax coding"},
        {Case{"tiles", tiled}, "tiled, not in strips as fax pages are"},
        {Case{"absurd size", huge}, PageSizeProblem(100000, 0x7FFFFFFF)},
        {Case{"no strips", noStrips}, "unreadable: tag StripOffsets is missing"},
        {Case{"no width", noWidth}, "unreadable: tag ImageWidth is missing or 0"},
    };
    for (const auto& [c, why] : cases) {
        TiffBuilder b;
        b.AddPage(c.page);
        OpenTiff t(b.Build());
        t.Load(0);
        EXPECT_FALSE(t.page.width > 0 && t.page.height > 0) << c.name;
        EXPECT_EQ(t.reader.PageProblem(0), why) << c.name;
    }
}

TEST(TiffReader, StripsPastTheEndOfTheFile) {
    TiffPageLayout page = G4Page(testing::PatternRows(64, 8, 1), 8);
    TiffBuilder b;
    b.AddPage(page);
    std::vector<uint8_t> bytes = b.Build();
    // Point the strip 1 MiB past the end.
    OpenTiff probe(bytes);
    // The steps build on one another: reading the directory fills the entries, parsing them gives
    // the tags, and the tags lead to the strip tables. This shows that the untouched file has a
    // usable strip offset.
    probe.reader.ReadDirectory(probe.reader.pageTable.Entry(0));
    TiffPageTags tags;
    probe.reader.ParseTags(static_cast<int>(probe.reader.entries.size()), tags);
    const uint32_t stripAt = probe.reader.ReadStripLocation(0, tags).offset;
    ASSERT_GT(stripAt, 0u);
    // Starts behind the 8-byte header and tries each byte position, since the place of the
    // directory in the file isn't known here.
    for (size_t i = 8; i + 12 <= bytes.size(); ++i) {
        // The StripOffsets entry: tag 273, type 4, count 1.
        if (bytes[i] == 0x11 && bytes[i + 1] == 0x01 && bytes[i + 2] == 4) {
            // The value field starts 8 bytes into the 12-byte entry. Its bytes 00 00 10 00, lowest
            // first, make the offset 0x100000.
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

// TIFF lets ImageWidth, ImageLength, RowsPerStrip, the strip tables and
// the options be SHORT or LONG, and a SHORT sits in the first two bytes
// of the value field whatever the byte order: in a big-endian file its
// bytes are not those of a LONG.
TEST(TiffReader, ShortAndLongTagsInBothByteOrders) {
    const PixelRows rows = testing::PatternRows(200, 24, 6);
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG3TwoD;
    o.k = 4;
    const std::vector<uint8_t> coded = testing::Encode(rows, o);
    for (bool big : {false, true}) {
        for (uint16_t type : {uint16_t{3}, uint16_t{4}}) {
            TiffPageLayout page = FaxPage(200, 24, 3, 24, {coded});
            for (auto& f : page.fields) {
                if (f.tag == 256 || f.tag == 257 || f.tag == 259 || f.tag == 262 || f.tag == 278) f.type = type;
            }
            // Bit 0: the page is coded 2D; read as 1D it gives no row.
            page.fields.push_back({292, type, {1}});
            page.stripTableType = type;
            TiffBuilder b(big);
            b.AddPage(page);
            OpenTiff t(b.Build());
            t.Load(0);
            EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(t.page)), "") << big << " " << type;
        }
    }
}

// The rows a loose strip table's strips really hold, as a copy states them.
TEST(TiffReader, RowsPerStripAsTheStripsCodeIt) {
    const PixelRows rows = testing::PatternRows(96, 25, 3);
    testing::EncodeOptions o;
    o.scheme = testing::Scheme::kG4;
    const auto Strip = [&](size_t from, size_t to) {
        return testing::Encode(
            PixelRows(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(to)),
            o);
    };
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> strips;
        uint32_t rowsPerStrip;
    };
    const Case cases[] = {
        {"10, 10 and the 5 left", {Strip(0, 10), Strip(10, 20), Strip(20, 25)}, 10},
        {"a short strip before the last", {Strip(0, 10), Strip(10, 15), Strip(15, 25)}, 0},
        {"a strip that codes no row", {Strip(0, 10), {0, 0, 0, 0}, Strip(10, 20)}, 0},
    };
    for (const Case& c : cases) {
        TiffPageLayout page = FaxPage(96, 25, 4, 0, c.strips);
        TiffBuilder b;
        b.AddPage(page);
        OpenTiff t(b.Build());
        t.reader.ReadDirectory(t.reader.pageTable.Entry(0));
        TiffPageTags tags;
        t.reader.ParseTags(static_cast<int>(t.reader.entries.size()), tags);
        EXPECT_FALSE(t.reader.RowsPerStripHolds(tags)) << c.name;
        EXPECT_EQ(t.reader.RowsPerStripCoded(tags), c.rowsPerStrip) << c.name;
    }
}

// A strip whose byte count runs past the end of the file is read up to
// the end, and keeps the rows it codes there.
TEST(TiffReader, AStripCutOffByTheEndOfTheFileKeepsItsRows) {
    const PixelRows rows = testing::PatternRows(300, 60, 7);
    TiffPageLayout page = G4Page(rows, 60);
    page.omitStrips = true;
    const std::vector<uint8_t>& strip = page.strips[0];
    // The strip comes first, right after the header; its count claims
    // more than the whole file.
    page.fields.push_back({273, 4, {8}});
    page.fields.push_back({279, 4, {static_cast<uint32_t>(strip.size()) + 100000}});
    TiffBuilder b;
    b.AddPage(page);
    OpenTiff t(b.Build());
    t.Load(0);
    EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(t.page)), "");
}

// A page whose directory cannot be read gives no page, with the reason,
// and never the page loaded before it.
TEST(TiffReader, AnUnreadableDirectoryGivesNoPageAndSaysWhy) {
    TiffBuilder b;
    b.AddPage(G4Page(testing::PatternRows(64, 8, 3), 8));
    b.AddPage(G4Page(testing::PatternRows(64, 8, 4), 8));
    std::vector<uint8_t> bytes = b.Build();
    // The second directory comes last: it loses all its entries but the
    // count, which still claims them.
    OpenTiff probe(bytes);
    const uint32_t second = probe.reader.pageTable.Entry(1);
    ASSERT_GT(second, 0u);
    bytes.resize(second + 2 + 12);
    OpenTiff t(bytes);
    ASSERT_EQ(t.reader.pageTable.count(), 2);
    t.Load(0);
    ASSERT_EQ(t.page.height, 8);
    t.Load(1);
    EXPECT_EQ(t.page.height, 0);
    EXPECT_EQ(t.reader.PageProblem(1), "unreadable: its directory is cut short by the end of the file (IFD offset " +
                                           std::to_string(second) + ")");
}

// The last directory's link to a next page, cut off by the end of the
// file, takes nothing from the page itself.
TEST(TiffReader, ADirectoryWithoutItsLinkStillGivesItsPage) {
    TiffBuilder b;
    b.AddPage(G4Page(testing::PatternRows(64, 8, 3), 8));
    std::vector<uint8_t> bytes = b.Build();
    bytes.resize(bytes.size() - 4);
    OpenTiff t(bytes);
    ASSERT_EQ(t.reader.pageTable.count(), 1);
    t.Load(0);
    EXPECT_EQ(t.page.height, 8);
}

TEST(TiffReader, PageIndexPastTheEndLeavesThePage) {
    TiffBuilder b;
    b.AddPage(G4Page(testing::PatternRows(64, 8, 3), 8));
    OpenTiff t(b.Build());
    t.Load(0);
    ASSERT_EQ(t.page.height, 8);
    // The file has one page, so index 1 doesn't exist. The load leaves size and page as they were
    // and doesn't clear them, so a caller must check the index against the page count.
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
    for (const char* name :
         {"test_ifd_loop_to_self.tif", "test_ifd_loop_to_first.tif", "test_ifd_loop_subifd.tif", "test_two_ifds.tif"}) {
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
    for (const Case& c :
         {Case{"miniswhite-1c-1b.tiff", "miniswhite-1c-1b.ref.pbm"}, Case{"testfax4.tiff", "testfax4.ref.pbm"}}) {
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
