/*
 * Checks that BmpReader turns 1-bit bitmaps into one page with black as 1 and the top row first,
 * however the file stores them. BuildBmp writes a bitmap from a layout and pixel rows, and the two
 * may disagree on purpose, so that headers with impossible sizes need no matching data. Opened
 * saves and opens the result, and Load takes it through CheckSignature and CountPages to the page.
 * The cases cover row and colour order, resolutions, refused and cut files, and the conversion to
 * an uncompressed TIFF page.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "container/TiffOutput.h"
#include "container/TiffReader.h"
#include "formats/BmpReader.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/PageTools.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::PixelRows;

struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;  // negative: top row first
    uint16_t bitsPerPixel = 1;
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    int32_t xPerMetre = 0;
    int32_t yPerMetre = 0;
    // Without a table the rows follow the header directly, and blackIsColourOne still decides how
    // the bits are stored.
    bool colourTable = true;
    bool blackIsColourOne = true;  // else the table is black, white
};

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    // Low byte first, as BMP stores its numbers: 40 in 4 bytes is 28 00 00 00 in hexadecimal. The
    // bytes must exist already, for nothing is appended.
    for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A bitmap of `rows` (top row first, 1 = black) stored as `layout` says;
// the bits past the width in each stored row are set, as junk.
std::vector<uint8_t> BuildBmp(const BmpLayout& layout, const PixelRows& rows) {
    // A header said to be shorter still gets the 40 bytes written.
    const size_t rowsAt = 14 + std::max<size_t>(layout.infoSize, 40) + (layout.colourTable ? 8 : 0);
    std::vector<uint8_t> bytes(rowsAt, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // With a 40-byte header and a table the rows start at 14 + 40 + 8 = 62.
    Put(bytes, 10, static_cast<uint32_t>(rowsAt), 4);
    Put(bytes, 14, layout.infoSize, 4);
    Put(bytes, 18, static_cast<uint32_t>(layout.width), 4);
    Put(bytes, 22, static_cast<uint32_t>(layout.height), 4);
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, layout.bitsPerPixel, 2);
    Put(bytes, 30, layout.compression, 4);
    Put(bytes, 38, static_cast<uint32_t>(layout.xPerMetre), 4);
    Put(bytes, 42, static_cast<uint32_t>(layout.yPerMetre), 4);
    if (layout.colourTable) {
        const size_t table = rowsAt - 8;
        // Table entries are 4 bytes each. One gets three 0xFF bytes for white; the other keeps its
        // zeros and so is black.
        const size_t white = table + (layout.blackIsColourOne ? 0 : 4);
        bytes[white] = bytes[white + 1] = bytes[white + 2] = 0xFF;
    }
    // Stored rows are filled up to a multiple of 4 bytes: 13 pixels take 4 bytes, 40 take 8 and
    // 1700 take 216.
    const size_t stored = (static_cast<size_t>(rows.empty() ? 0 : rows[0].size()) + 31) / 32 * 4;
    for (size_t k = 0; k < rows.size(); ++k) {
        // A positive height means the bottom row comes first, so the rows are taken from the end.
        const auto& row = rows[layout.height < 0 ? k : rows.size() - 1 - k];
        // Starting from ones and clearing bits leaves the padding set. A reader that copied it
        // would show black specks past the width.
        std::vector<uint8_t> packed(stored, 0xFF);
        for (size_t x = 0; x < row.size(); ++x) {
            const bool one = layout.blackIsColourOne ? row[x] != 0 : row[x] == 0;
            if (!one) packed[x / 8] = static_cast<uint8_t>(packed[x / 8] & ~(0x80 >> (x % 8)));
        }
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    // The file size can be filled in only now that the rows are appended.
    Put(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    return bytes;
}

struct Opened {
    testing::TempDir dir;
    BmpReader reader;
    std::string path;

    explicit Opened(const std::vector<uint8_t>& bytes) : path(dir.File("fax.bmp")) {
        testing::WriteFileBytes(path, bytes);
        reader.OpenFile(path);
    }
    BilevelPage Load() {
        BilevelPage page;
        // If either step fails the page comes back empty, so a test that expects a height also
        // notices a file that was not accepted.
        if (reader.CheckSignature() == 0 && reader.CountPages() == 1) reader.LoadPage(0, page);
        return page;
    }
};

BmpLayout Layout(int32_t width, int32_t height) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    return layout;
}

TEST(BmpReader, Signature) {
    BmpReader none;
    EXPECT_EQ(none.CheckSignature(), -1);
    const std::vector<uint8_t> good = BuildBmp(Layout(8, 1), testing::BlankRows(8, 1));
    std::vector<uint8_t> wrong = good;
    wrong[1] = 'A';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const Case cases[] = {{"bitmap", good, 0},
                          {"13 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 13), -2},
                          {"BA", wrong, -3}};
    for (const Case& c : cases) {
        Opened f(c.bytes);
        EXPECT_EQ(f.reader.CheckSignature(), c.result) << c.name;
        EXPECT_EQ(f.reader.IsOpen(), c.result == 0) << c.name;
    }
}

// Either row order and either order of the two colours show the same
// page, black as black, with the junk past the width cleared.
TEST(BmpReader, RowOrdersAndColourTablesShowTheSamePage) {
    // The widths leave 4, 5 and 0 pixels in the last byte, so both a partly used and a full one
    // occur.
    for (int width : {1700, 13, 32}) {
        const PixelRows rows = testing::PatternRows(width, 40, static_cast<uint32_t>(width));
        for (bool topDown : {false, true}) {
            for (bool blackIsOne : {true, false}) {
                BmpLayout layout = Layout(width, topDown ? -40 : 40);
                layout.blackIsColourOne = blackIsOne;
                Opened f(BuildBmp(layout, rows));
                const BilevelPage page = f.Load();
                const std::string what = std::to_string(width) + (topDown ? " top-down" : " bottom-up") +
                                         (blackIsOne ? " white,black" : " black,white");
                ASSERT_EQ(page.width, width) << what;
                EXPECT_EQ(page.height, 40) << what;
                // The page drops the padding of the stored rows: 1700 pixels take 213 bytes here,
                // against 216 in the file.
                EXPECT_EQ(page.stride, (width + 7) / 8) << what;
                EXPECT_EQ(page.bitsPerPixel, 1) << what;
                EXPECT_EQ(page.coding, kCodingUncompressed) << what;
                // The page's sense is the same for both tables, so with the table black, white the
                // stored bits have to be inverted.
                EXPECT_EQ(page.pixelSense, kBlackIsOne) << what;
                EXPECT_EQ(f.reader.dataLength, static_cast<uint32_t>(page.stride * 40)) << what;
                EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << what;
                const int tail = width % 8;
                if (tail != 0) {
                    for (int y = 0; y < page.height; ++y) {
                        // For 13 pixels the tail is 5 and the mask 0x07: the last three bits of
                        // the second byte must be 0. Inverting the row must not bring them back.
                        ASSERT_EQ(page.Row(y)[page.stride - 1] & (0xFF >> tail), 0) << what << " row " << y;
                    }
                }
            }
        }
    }
}

// Later, longer information headers begin like the 40-byte one; a bitmap
// without a colour table keeps its bits as stored (1 = black).
TEST(BmpReader, LongerHeadersAndMissingColourTables) {
    const PixelRows rows = testing::PatternRows(64, 20, 5);
    // The table follows the header, so its place moves with infoSize. A missing table shows in the
    // offset of the rows, which for a 40-byte header is 54 instead of 62.
    for (uint32_t infoSize : {40u, 108u, 124u}) {
        for (bool table : {true, false}) {
            BmpLayout layout = Layout(64, 20);
            layout.infoSize = infoSize;
            layout.colourTable = table;
            Opened f(BuildBmp(layout, rows));
            const BilevelPage page = f.Load();
            EXPECT_EQ(testing::FirstDifference(rows, testing::RowsOf(page)), "") << infoSize << " " << table;
        }
    }
}

TEST(BmpReader, Resolutions) {
    struct Case {
        int32_t x;
        int32_t y;
        uint16_t xResolution;
        uint16_t yResolution;
        uint8_t unit;
    };
    // Pixels per metre become whole pixels per centimetre (unit 3), cut and not rounded: 7874
    // gives 78. If one axis is unusable, both fall back to 200 per inch. 99 would give 0 per
    // centimetre, and 10000000 would give 100000, more than 16 bits hold.
    const Case cases[] = {{7874, 7874, 78, 78, 3},      {8031, 7717, 80, 77, 3}, {0, 0, 200, 200, 2},
                          {7874, 0, 200, 200, 2},       {99, 7874, 200, 200, 2}, {-7874, 7874, 200, 200, 2},
                          {10000000, 7874, 200, 200, 2}};
    for (const Case& c : cases) {
        BmpLayout layout = Layout(16, 2);
        layout.xPerMetre = c.x;
        layout.yPerMetre = c.y;
        Opened f(BuildBmp(layout, testing::BlankRows(16, 2)));
        const BilevelPage page = f.Load();
        EXPECT_EQ(page.xResolution, c.xResolution) << c.x << " " << c.y;
        EXPECT_EQ(page.yResolution, c.yResolution) << c.x << " " << c.y;
        EXPECT_EQ(page.resolutionUnit, c.unit) << c.x << " " << c.y;
    }
}

// Bitmaps that are not uncompressed 1-bit rows of a size a page can have
// give no page, and clear the page loaded before.
TEST(BmpReader, RefusedBitmapsGiveNoPage) {
    struct Case {
        const char* name;
        BmpLayout layout;
        // Rows really stored. It is 0 where the header's size is impossible or too large to be
        // worth building.
        int rows;
    };
    auto with = [](auto change) {
        BmpLayout layout = Layout(16, 4);
        change(layout);
        return layout;
    };
    // INT32_MIN has no positive counterpart, so it cannot simply be negated to get a row count.
    // 1728 x 3000000 pixels are 216 bytes times 3000000, or 648000000 bytes, above the 536870912
    // of 512 MiB although the width is ordinary.
    const Case cases[] = {
        {"8 bits per pixel", with([](BmpLayout& s) { s.bitsPerPixel = 8; }), 4},
        {"compressed", with([](BmpLayout& s) { s.compression = 1; }), 4},
        {"12-byte header", with([](BmpLayout& s) { s.infoSize = 12; }), 4},
        {"width 0", with([](BmpLayout& s) { s.width = 0; }), 0},
        {"negative width", with([](BmpLayout& s) { s.width = -16; }), 0},
        {"height 0", with([](BmpLayout& s) { s.height = 0; }), 0},
        {"height INT32_MIN", with([](BmpLayout& s) { s.height = INT32_MIN; }), 0},
        {"width 70000", with([](BmpLayout& s) { s.width = 70000; }), 0},
        {"raster past 512 MiB", with([](BmpLayout& s) { s.width = 1728, s.height = 3000000; }), 0},
    };
    for (const Case& c : cases) {
        // The rows need some usable width even when the layout has none; 16 is the width the other
        // cases use.
        const int width = c.layout.width > 0 && c.layout.width <= 4096 ? c.layout.width : 16;
        std::vector<uint8_t> bytes = BuildBmp(c.layout, testing::BlankRows(width, c.rows));
        Opened f(bytes);
        // The signature passes for each of these; the refusal comes when the page is loaded.
        ASSERT_EQ(f.reader.CheckSignature(), 0) << c.name;
        BilevelPage page;
        // Stands in for a page loaded earlier, with pixels of its own, so that clearing can be
        // told from leaving it alone.
        page.width = 8;
        page.height = 8;
        page.pixels = PixelBuffer::Allocate(8);
        f.reader.LoadPage(0, page);
        EXPECT_EQ(page.width, 0) << c.name;
        EXPECT_EQ(page.height, 0) << c.name;
        EXPECT_FALSE(page.pixels) << c.name;
    }
}

TEST(BmpReader, RowsOffsetPastTheEndGivesNoPage) {
    std::vector<uint8_t> bytes = BuildBmp(Layout(16, 4), testing::BlankRows(16, 4));
    // An offset equal to the file size is the first one with no row byte behind it.
    Put(bytes, 10, static_cast<uint32_t>(bytes.size()), 4);
    Opened f(bytes);
    EXPECT_EQ(f.Load().height, 0);
    // Four stored rows of 4 bytes are 16 bytes, and 0xFFFFFFF0 + 16 is 0 in 32 bits, so a wrapped
    // sum would seem to fit the file.
    Put(bytes, 10, 0xFFFFFFF0u, 4);
    Opened g(bytes);
    EXPECT_EQ(g.Load().height, 0);
}

// A file cut short keeps the bitmap's size; the rows it does not supply
// are white whatever the colour table (for a bottom-up bitmap they are
// the top rows).
TEST(BmpReader, RowsMissingFromACutFileAreWhite) {
    const PixelRows rows = testing::PatternRows(40, 30, 8);
    for (bool topDown : {false, true}) {
        // Zero bytes mean black under the table black, white, so filling the gap with zeros before
        // the colours are settled would show black rows in one of the two cases.
        for (bool blackIsOne : {true, false}) {
            BmpLayout layout = Layout(40, topDown ? -30 : 30);
            layout.blackIsColourOne = blackIsOne;
            std::vector<uint8_t> bytes = BuildBmp(layout, rows);
            // Stored rows are 8 bytes: 10 rows go, and 6 bytes of another,
            // which keeps its first 16 pixels.
            bytes.resize(bytes.size() - 8 * 10 - 6);
            Opened f(bytes);
            const BilevelPage page = f.Load();
            ASSERT_EQ(page.height, 30);
            PixelRows expected = rows;
            // The end of the file holds the bottom rows of a top-down bitmap, 20 to 29, but the
            // top rows 0 to 9 of a bottom-up one.
            const size_t firstMissing = topDown ? 20 : 0;
            for (size_t y = firstMissing; y < firstMissing + 10; ++y) expected[y].assign(40, 0);
            // The row cut in the middle is the one next to the missing ones; its 2 remaining bytes
            // give pixels 0 to 15, and the rest must be white.
            const size_t partial = topDown ? 19 : 10;
            for (size_t x = 16; x < 40; ++x) expected[partial][x] = 0;
            EXPECT_EQ(testing::FirstDifference(expected, testing::RowsOf(page)), "")
                << (topDown ? "top-down" : "bottom-up") << (blackIsOne ? " white,black" : " black,white");
        }
    }
}

TEST(BmpReader, ConversionIsOneUncompressedPage) {
    const PixelRows rows = testing::PatternRows(1700, 25, 3);
    BmpLayout layout = Layout(1700, 25);
    // The less direct table, so the TIFF data can match only if it is taken from the converted
    // page and not from the file's own bits.
    layout.blackIsColourOne = false;
    layout.xPerMetre = layout.yPerMetre = 7874;
    Opened f(BuildBmp(layout, rows));
    const BilevelPage page = f.Load();
    ASSERT_EQ(page.height, 25);
    const std::string out = f.dir.File("out.tif");
    {
        TiffOutput output(out, false);
        f.reader.WriteTiff(output, 1);
        output.Finish();
        ASSERT_TRUE(output.ok());
    }
    // 1700 pixels take 213 bytes without the BMP padding, so 25 rows make 5325.
    const uint32_t length = 213 * 25;
    EXPECT_EQ(testing::ReadFileBytes(out).size(), 8 + length + 58 + 246);
    TiffReader tiff;
    tiff.OpenFile(out);
    ASSERT_EQ(tiff.CheckSignature(), 0);
    ASSERT_EQ(tiff.CountPages(), 1);
    TiffPageTags tags;
    tiff.ParseTags(tiff.ReadDirectory(tiff.pageTable.Entry(0)), tags);
    EXPECT_EQ(tags.compression, 1);
    // Photometric 0 means that 0 is white, which agrees with the page's black as 1, so the pixels
    // go out as they are.
    EXPECT_EQ(tags.photometric, 0);
    EXPECT_EQ(tags.fillOrder, 1);
    EXPECT_EQ(tags.imageWidth, 1700u);
    EXPECT_EQ(tags.imageLength, 25u);
    // 78 per centimetre with unit 3: the resolution is passed on in the page's unit, not turned
    // into inches.
    EXPECT_EQ(tags.xResolution.numerator, 78u);
    EXPECT_EQ(tags.yResolution.numerator, 78u);
    EXPECT_EQ(tags.resolutionUnit, 3);
    ASSERT_EQ(tiff.ReadAllStrips(tags), 0);
    // Has to stop the test on a mismatch, because the comparison below reads `length` bytes.
    ASSERT_EQ(tiff.data.size(), length);
    EXPECT_EQ(std::memcmp(tiff.data.data(), page.pixels.data(), length), 0);
}

TEST(BmpReader, RefusedBitmapConvertsToNoPage) {
    BmpLayout layout = Layout(16, 4);
    layout.bitsPerPixel = 8;
    Opened f(BuildBmp(layout, testing::BlankRows(16, 4)));
    // A depth of 8 bits gets past the signature check, so it is WriteTiff that has to cope with a
    // bitmap that gives no page.
    ASSERT_EQ(f.reader.CheckSignature(), 0);
    TiffOutput output(f.dir.File("out.tif"), false);
    f.reader.WriteTiff(output, 1);
    output.Finish();
    // No page, no file: a header alone is no TIFF file for any reader.
    EXPECT_EQ(output.pagesWritten(), 0);
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("out.tif")));
}

}  // namespace
}  // namespace quillon
