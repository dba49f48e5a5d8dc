/*
 * Tests the page structure and the helpers around it: paper lookup by width, coding names, the
 * 37-byte stored record, and flipping, mirroring and inverting in place. Most page tests build
 * their input from strings of bits, call one operation and compare bytes. The expected raster
 * comes from the same builder, so its padding bits are 0 and a stray padding bit in the result
 * fails the comparison. The operations return 0 on success and -1 when they refuse a page.
 */
#include "codec/BilevelPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/BitReversal.h"

namespace quillon {
namespace {

// A page of `height` rows of `width` pixels filled from `bits`, one string
// per row, '1' = a 1 bit.
BilevelPage PageFromBits(int width, const std::vector<std::string>& bits) {
    BilevelPage page;
    page.width = width;
    // Rows are rounded up to whole bytes: width 12 gives 19 / 8 = 2 bytes, the last four bits
    // being padding.
    page.stride = (width + 7) / 8;
    page.height = static_cast<int32_t>(bits.size());
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(page.stride) * bits.size());
    for (size_t y = 0; y < bits.size(); ++y) {
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1. Only 1
            // bits are written, so the buffer must start out zeroed, and each string needs at
            // least `width` characters.
            if (bits[y][x] == '1') page.Row(static_cast<int32_t>(y))[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return page;
}

// Copies padding along with pixels. The size comes from the fields, so they must not promise more
// than the buffer holds.
std::vector<uint8_t> Raster(const BilevelPage& page) {
    const size_t n = static_cast<size_t>(page.height) * static_cast<size_t>(page.stride);
    return std::vector<uint8_t>(page.pixels.data(), page.pixels.data() + n);
}

TEST(WidthToPaper, FirstMatchingRowWins) {
    struct Case {
        int32_t width;
        uint8_t paper;
        uint16_t xResolution;
    };
    // In-between widths take the next larger row, as 1729 does with B4; widths beyond the last row
    // fall back to A3 at 400. Resolution does not simply rise with width: 3456 gives 400, 3648
    // gives 300.
    const Case cases[] = {
        {-5, kPaperA4, 200},   {1728, kPaperA4, 200}, {1729, kPaperB4, 200}, {2048, kPaperB4, 200},
        {2432, kPaperA3, 200}, {2592, kPaperA4, 300}, {3072, kPaperB4, 300}, {3456, kPaperA4, 400},
        {3648, kPaperA3, 300}, {4096, kPaperB4, 400}, {4864, kPaperA3, 400}, {99999, kPaperA3, 400},
    };
    for (const Case& c : cases) {
        const PaperAndResolution r = WidthToPaper(c.width);
        EXPECT_EQ(r.paperSize, c.paper) << c.width;
        EXPECT_EQ(r.xResolution, c.xResolution) << c.width;
    }
}

TEST(PageTypes, NamesAndStandardWidths) {
    EXPECT_EQ(PageCodingName(3), "CCITT Modified Huffman (byte aligned)");
    EXPECT_EQ(PageCodingName(4), "CCITT Modified Huffman (Word aligned)");
    EXPECT_EQ(PageCodingName(7), "CCITT Group 4 2D (T.6 2D)");
    EXPECT_EQ(PageCodingName(8), "PackBits");
    EXPECT_EQ(PageCodingName(9), "Unknown");
    EXPECT_EQ(PageCodingName(-1), "Unknown");
    for (int32_t w : {1728, 2048, 2432, 2592, 3072, 3456, 3648, 4096, 4864}) EXPECT_TRUE(IsStandardWidth(w));
    EXPECT_FALSE(IsStandardWidth(1800));
    EXPECT_EQ(kBitReversal[0x80], 0x01);
    // 0x3A is 00111010, which reads 01011100 backwards, or 0x5C.
    EXPECT_EQ(kBitReversal[0x3A], 0x5C);
}

TEST(PageRecord, StoredFormIs37LittleEndianBytesWithZeroPixelField) {
    BilevelPage page = PageFromBits(16, {"1111000011110000"});
    // From here the fields no longer describe the two-byte buffer, so this page must not go to
    // Raster.
    page.width = 0x01020304;
    page.height = 2200;
    page.stride = 216;
    page.planes = 1;
    page.bitsPerPixel = 1;
    page.codedSize = 123456;
    page.xResolution = 204;
    page.yResolution = 196;
    page.resolutionUnit = 2;
    page.bitOrder = kLsbFirst;
    page.coding = kCodingG3TwoD;
    page.paperSize = kPaperB4;
    page.pixelSense = kBlackIsOne;

    const PageRecordBytes r = WritePageRecord(page);
    // Width 0x01020304 is stored as 4, 3, 2, 1 from offset 4, and codedSize 123456 = 0x0001E240 as
    // 40 E2 01 00 from offset 20.
    const uint8_t expected[37] = {0, 0,    0,    0, 4, 3,   2, 1,   0x98, 0x08, 0, 0, 216, 0, 0, 0, 1, 0, 1,
                                  0, 0x40, 0xE2, 1, 0, 204, 0, 196, 0,    2,    2, 6, 2,   1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(r.data(), expected, sizeof expected));

    // Starts with a raster, so the check below shows that reading a record drops the old pixels.
    BilevelPage back = PageFromBits(8, {"11111111"});
    ReadPageRecord(r.data(), back);
    EXPECT_FALSE(back.pixels);
    EXPECT_EQ(back.width, page.width);
    EXPECT_EQ(back.height, page.height);
    EXPECT_EQ(back.codedSize, page.codedSize);
    EXPECT_EQ(back.yResolution, page.yResolution);
    EXPECT_EQ(back.pixelSense, page.pixelSense);
    // Writing the record again also covers the fields not compared one by one.
    EXPECT_EQ(WritePageRecord(back), r);
}

TEST(PageRecord, ResetClearsEveryFieldAndFreeKeepsThem) {
    BilevelPage page = PageFromBits(8, {"10101010"});
    page.xResolution = 200;
    FreePagePixels(page);
    EXPECT_FALSE(page.pixels);
    EXPECT_EQ(page.xResolution, 200);
    EXPECT_EQ(page.width, 8);
    ResetPage(page);
    EXPECT_EQ(WritePageRecord(page), PageRecordBytes{});
}

TEST(PageOperations, RefuseAPageWithoutRaster) {
    BilevelPage none;
    none.width = 8;
    none.stride = 1;
    none.height = 4;
    EXPECT_EQ(FlipPage(none), -1);
    EXPECT_EQ(MirrorPage(none), -1);
    EXPECT_EQ(InvertPage(none), -1);

    BilevelPage empty = PageFromBits(8, {"10000000"});
    empty.height = 0;
    EXPECT_EQ(FlipPage(empty), -1);
    EXPECT_EQ(MirrorPage(empty), -1);
    EXPECT_EQ(InvertPage(empty), -1);

    // Fields that promise more rows than the buffer holds are refused too.
    BilevelPage lying = PageFromBits(8, {"10000000"});
    lying.height = 1000;
    EXPECT_EQ(FlipPage(lying), -1);
    EXPECT_EQ(MirrorPage(lying), -1);
    EXPECT_EQ(InvertPage(lying), -1);
}

TEST(PageOperations, FlipReversesRowOrder) {
    BilevelPage one = PageFromBits(12, {"110000000011"});
    const auto before = Raster(one);
    EXPECT_EQ(FlipPage(one), 0);
    EXPECT_EQ(Raster(one), before);

    BilevelPage page = PageFromBits(12, {"100000000000", "010000000000", "001000000000"});
    EXPECT_EQ(FlipPage(page), 0);
    EXPECT_EQ(Raster(page), Raster(PageFromBits(12, {"001000000000", "010000000000", "100000000000"})));
}

TEST(PageOperations, MirrorIsATruePixelMirror) {
    // Width 10 has an odd stride and six padding bits; they must stay 0
    // and off the left edge.
    BilevelPage page = PageFromBits(10, {"1100000001", "0111111110", "1000000000"});
    // Row 0 is C0 40. Its 16 bits reversed are 02 03, and shifting out the six padding bits gives
    // 80 C0, the expected row.
    EXPECT_EQ(MirrorPage(page), 0);
    EXPECT_EQ(Raster(page), Raster(PageFromBits(10, {"1000000011", "0111111110", "0000000001"})));

    for (int width : {1, 7, 8, 9, 17, 24, 1727, 1728}) {
        std::vector<std::string> rows;
        for (int y = 0; y < 3; ++y) {
            std::string r;
            // Row 0 repeats 10010 and row 1 repeats 01001, so mixed-up rows would show.
            for (int x = 0; x < width; ++x) r += ((x * 7 + y * 3) % 5 < 2) ? '1' : '0';
            rows.push_back(r);
        }
        BilevelPage p = PageFromBits(width, rows);
        const auto original = Raster(p);
        EXPECT_EQ(MirrorPage(p), 0);
        std::vector<std::string> mirrored = rows;
        for (auto& r : mirrored) r.assign(r.rbegin(), r.rend());
        EXPECT_EQ(Raster(p), Raster(PageFromBits(width, mirrored))) << width;
        EXPECT_EQ(MirrorPage(p), 0);
        EXPECT_EQ(Raster(p), original) << width;
    }
}

TEST(PageOperations, InvertComplementsPixelsAndKeepsPaddingClear) {
    BilevelPage page = PageFromBits(10, {"1100000001", "0000000000"});
    const auto original = Raster(page);
    EXPECT_EQ(InvertPage(page), 0);
    // The blank second row must become FF C0, not FF FF.
    EXPECT_EQ(Raster(page), Raster(PageFromBits(10, {"0011111110", "1111111111"})));
    EXPECT_EQ(InvertPage(page), 0);
    EXPECT_EQ(Raster(page), original);
}

}  // namespace
}  // namespace quillon
