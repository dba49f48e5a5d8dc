// The damaged lines a page decoder drops, counted into the page as fax
// servers count BadFaxLines and ConsecutiveBadFaxLines.
#include <gtest/gtest.h>

#include <vector>

#include "codec/FaxDecoder.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

constexpr int kWidth = 1728;
constexpr int kRows = 40;

// Each overlong line of Group 3 1D is one line dropped. In Group 3 2D a
// damaged line takes with it the 2D lines up to the next 1D line, which
// code against rows the page no longer has.
TEST(PageDamage, EachDroppedLineIsCountedWithTheLongestRun) {
    struct Case {
        const char* name;
        int k;
        std::vector<int> damaged;
        int32_t lines;
        int32_t longestRun;
        int32_t firstRow;
    };
    const Case cases[] = {
        {"1D, none", 1, {}, 0, 0, -1},
        {"1D, one", 1, {7}, 1, 1, 7},
        {"1D, three in a row and one", 1, {10, 11, 12, 30}, 4, 3, 10},
        {"1D, first and last", 1, {0, kRows - 1}, 2, 1, 0},
        {"2D, none", 4, {}, 0, 0, -1},
        // Row 5 is 2D: 5, 6 and 7 go. Row 16 is 1D: 16 to 19 go.
        {"2D, a 2D line and a 1D line", 4, {5, 16}, 7, 4, 5},
        {"2D, two damaged between 1D lines", 4, {9, 10}, 3, 3, 9},
    };
    const PixelRows rows = PatternRows(kWidth, kRows, 3);
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = G3WithDamagedRows(rows, c.k, c.damaged);
        const Decoded d = DecodeBuffer(data, c.k > 1 ? kCodingG3TwoD : kCodingG3OneD, kWidth, kRows);
        EXPECT_EQ(d.page.damage.lines, c.lines) << c.name;
        EXPECT_EQ(d.page.damage.longestRun, c.longestRun) << c.name;
        EXPECT_EQ(d.page.damage.firstRow, c.firstRow) << c.name;
        // Every line dropped is a row the page lacks.
        EXPECT_EQ(d.page.height, kRows - c.lines) << c.name;
    }
}

// A Group 4 line broken by an EOL where a mode code belongs is counted. Clean pages of every coding count none,
// and a decoder used again starts its count afresh.
TEST(PageDamage, GroupFourAndCleanPages) {
    const PixelRows rows = PatternRows(kWidth, kRows, 5);
    std::vector<uint8_t> g4 = Encode(rows, {.scheme = Scheme::kG4});
    const Decoded clean = DecodeBuffer(g4, kCodingG4, kWidth, kRows);
    EXPECT_EQ(clean.page.height, kRows);
    EXPECT_FALSE(clean.page.damage.any());
    // Zero bytes in the middle read as an EOL where a mode code belongs.
    std::fill(g4.begin() + static_cast<std::ptrdiff_t>(g4.size() / 2),
              g4.begin() + static_cast<std::ptrdiff_t>(g4.size() / 2 + 4), 0x00);
    const Decoded damaged = DecodeBuffer(g4, kCodingG4, kWidth, kRows);
    EXPECT_GE(damaged.page.damage.lines, 1);
    EXPECT_GT(damaged.page.damage.firstRow, 0);
    EXPECT_LE(damaged.page.damage.firstRow, damaged.page.height);

    for (Scheme scheme : {Scheme::kMhByteAligned, Scheme::kMhWordAligned, Scheme::kG3OneD, Scheme::kG3TwoD}) {
        const int coding = scheme == Scheme::kMhByteAligned   ? kCodingMhByteAligned
                           : scheme == Scheme::kMhWordAligned ? kCodingMhWordAligned
                           : scheme == Scheme::kG3OneD        ? kCodingG3OneD
                                                              : kCodingG3TwoD;
        for (bool aligned : {false, true}) {
            const Decoded d =
                DecodeBuffer(Encode(rows, {.scheme = scheme, .byteAlignedEol = aligned}), coding, kWidth, kRows);
            EXPECT_EQ(d.page.height, kRows) << coding;
            EXPECT_FALSE(d.page.damage.any()) << coding << " " << d.page.damage.lines;
        }
    }
}

// Parts of a page (strips) add up: lines summed, the first row where the
// first part with damage has it, the longest run of any part.
TEST(PageDamage, PartsAddUp) {
    PageDamage whole;
    whole.Drop(3);
    whole.Good();
    PageDamage later;
    later.Drop(2, 5);
    whole.Add(later, 100);
    EXPECT_EQ(whole.lines, 6);
    EXPECT_EQ(whole.longestRun, 5);
    EXPECT_EQ(whole.firstRow, 3);
    PageDamage none;
    none.Add(later, 100);
    EXPECT_EQ(none.firstRow, 102);
}

}  // namespace
}  // namespace quillon::testing
