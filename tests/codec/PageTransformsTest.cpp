/*
 * Checks page turning and the evening out of unequal resolutions on small pages drawn as text.
 * Drawn packs rows of '#' and '.' into a BilevelPage, the transform runs on it, and Drawing
 * unpacks the result, so that expected pages can be written as pictures. Drawing also fails the
 * running test when a bit past the width is set. A refused transform shows as a returned page of
 * width 0, and SquareAspectProblem gives the reason as text.
 */
#include "codec/PageTransforms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "codec/Limits.h"
#include "container/LimitTexts.h"

namespace quillon {
namespace {

// A page drawn as text, one string per row, '#' black; stored in the
// given pixel sense, with the resolutions given.
BilevelPage Drawn(const std::vector<std::string>& rows, uint16_t xRes = 200, uint16_t yRes = 100,
                  uint8_t sense = kWhiteIsOne) {
    // The width comes from the first row alone, so there must be at least one row and none may be
    // shorter than it. A width of 11 gives a stride of (11 + 7) / 8 + 1 = 3 bytes, where 2 would
    // hold the pixels.
    BilevelPage page;
    page.width = static_cast<int32_t>(rows[0].size());
    page.height = static_cast<int32_t>(rows.size());
    page.stride = (page.width + 7) / 8 + 1;  // wider than needed, as decoders may leave it
    page.xResolution = xRes;
    page.yResolution = yRes;
    page.resolutionUnit = 2;
    page.pixelSense = sense;
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(page.stride) * rows.size());
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            const bool black = rows[y][x] == '#';
            // Only bits that must be 1 are written, so the others rely on the buffer starting as
            // zeros. With white as one, the '.' pixels set the bits: x = 10 sets 0x80 >> 2 = 0x20
            // in byte 1.
            if (black == (sense == kBlackIsOne)) page.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return page;
}

bool Bit(const BilevelPage& page, int32_t x, int32_t y) { return (page.Row(y)[x / 8] >> (7 - x % 8)) & 1; }

// The page as text again; padding bits past the width must be 0.
std::vector<std::string> Drawing(const BilevelPage& page) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < page.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < page.width; ++x) row += Bit(page, x, y) == (page.pixelSense == kBlackIsOne) ? '#' : '.';
        // Goes on to the end of the stride, so that whole spare bytes are checked as well as the
        // last bits of a partly used one.
        for (int32_t x = page.width; x < page.stride * 8; ++x) EXPECT_FALSE(Bit(page, x, y)) << "padding of row " << y;
        rows.push_back(row);
    }
    return rows;
}

// 11 x 3: wider than a byte, not a multiple of 8, no two corners alike.
const std::vector<std::string> kArrow = {
    "##.........",
    "#.........#",
    "#......####",
};

TEST(RotatePage, EachQuarterTurnPutsTheCornersWhereTheyBelong) {
    struct Case {
        int degrees;
        std::vector<std::string> expected;
    };
    // Turns are clockwise: for 90, each expected row is a column of kArrow read from the bottom
    // up. Column 0 is all black and gives "###"; column 1 is black only in the top row and gives
    // "..#".
    const Case cases[] = {
        {0, kArrow},
        {90, {"###", "..#", "...", "...", "...", "...", "...", "#..", "#..", "#..", "##."}},
        {180, {"####......#", "#.........#", ".........##"}},
        {270, {".##", "..#", "..#", "..#", "...", "...", "...", "...", "...", "#..", "###"}},
    };
    for (uint8_t sense : {kWhiteIsOne, kBlackIsOne}) {
        for (const Case& c : cases) {
            const BilevelPage turned = RotatePage(Drawn(kArrow, 204, 98, sense), c.degrees);
            EXPECT_EQ(Drawing(turned), c.expected) << c.degrees << " sense " << int(sense);
            EXPECT_EQ(turned.pixelSense, sense);
            const bool quarter = c.degrees % 180 != 0;
            EXPECT_EQ(turned.xResolution, quarter ? 98 : 204) << c.degrees;
            EXPECT_EQ(turned.yResolution, quarter ? 204 : 98) << c.degrees;
            // The source's spare byte must not survive, even at 0 degrees: 11 pixels go from a
            // stride of 3 to one of 2.
            EXPECT_EQ(turned.stride, (turned.width + 7) / 8);
        }
    }
}

TEST(RotatePage, TurnsUndoEachOtherOnOddSizedPages) {
    std::mt19937 random(21);
    for (auto [w, h] : {std::pair{1, 1}, {7, 9}, {8, 8}, {13, 17}, {64, 3}, {1729, 23}}) {
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (std::string& row : rows) {
            for (char& c : row) c = random() % 3 == 0 ? '#' : '.';
        }
        const BilevelPage page = Drawn(rows);
        BilevelPage page4 = RotatePage(page, 90);
        for (int i = 0; i < 3; ++i) page4 = RotatePage(page4, 90);
        EXPECT_EQ(Drawing(page4), rows) << w << "x" << h << " four quarter turns";
        EXPECT_EQ(Drawing(RotatePage(RotatePage(page, 90), 270)), rows) << w << "x" << h;
        EXPECT_EQ(Drawing(RotatePage(RotatePage(page, 270), 90)), rows) << w << "x" << h;
        EXPECT_EQ(Drawing(RotatePage(RotatePage(page, 90), 90)), Drawing(RotatePage(page, 180))) << w << "x" << h;
        // Every pixel against the definition of a clockwise quarter turn.
        const BilevelPage turned = RotatePage(page, 90);
        ASSERT_EQ(turned.width, h);
        ASSERT_EQ(turned.height, w);
        const std::vector<std::string> drawn = Drawing(turned);
        for (int r = 0; r < w; ++r) {
            // The leftmost pixel of a turned row comes from the bottom source row: on the 7 x 9
            // page, drawn[0][0] is rows[8][0].
            for (int c = 0; c < h; ++c) ASSERT_EQ(drawn[r][c], rows[h - 1 - c][r]) << w << "x" << h;
        }
    }
}

TEST(RotatePage, RefusesWhatItCannotTurn) {
    EXPECT_EQ(RotatePage(Drawn(kArrow), 45).width, 0);
    // A turn to the left has to be given as 270; -90 is refused just as 45 is.
    EXPECT_EQ(RotatePage(Drawn(kArrow), -90).width, 0);
    EXPECT_EQ(RotatePage(BilevelPage{}, 90).width, 0);
    BilevelPage lying = Drawn(kArrow);
    lying.height = 1000;  // more rows than the buffer holds
    EXPECT_EQ(RotatePage(lying, 90).width, 0);
}

TEST(RotatePage, AnA4FinePageTurnsInMilliseconds) {
    std::vector<std::string> rows(2200, std::string(1728, '.'));
    for (int y = 0; y < 2200; y += 3) rows[y][y % 1728] = '#';
    const BilevelPage page = Drawn(rows);
    // The best of a few turns, so that a busy machine does not fail it.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const BilevelPage turned = RotatePage(page, run % 2 == 0 ? 90 : 270);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
        ASSERT_EQ(turned.width, 2200);
    }
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(fastest).count(), 50);
}

TEST(SquareAspect, RowsRepeatOrDropByTheResolutions) {
    const std::vector<std::string> rows = {"#..", ".#.", "..#"};
    struct Case {
        uint16_t x, y;
        std::vector<std::string> expected;
    };
    // A ratio close to a whole number counts as that number: 204 / 98 is 2.08, yet each row
    // appears exactly twice. 300 / 200 stays 1.5, so 3 rows make 4.5, rounded up to 5, taken from
    // source rows 0, 0, 1, 2, 2.
    const Case cases[] = {
        {204, 98, {"#..", "#..", ".#.", ".#.", "..#", "..#"}},  // normal fax: doubled
        {200, 100, {"#..", "#..", ".#.", ".#.", "..#", "..#"}},
        {204, 196, rows},  // fine: square already
        {200, 200, rows},
        {0, 98, rows},                                    // unknown: left alone
        {204, 391, {"#..", "..#"}},                       // superfine: every second row
        {300, 200, {"#..", "#..", ".#.", "..#", "..#"}},  // 1.5: floor(r * 2 / 3)
        {612, 98,
         std::vector<std::string>{"#..", "#..", "#..", "#..", "#..", "#..", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.",
                                  "..#", "..#", "..#", "..#", "..#", "..#"}},
    };
    for (const Case& c : cases) {
        const BilevelPage square = SquareAspect(Drawn(rows, c.x, c.y));
        EXPECT_EQ(Drawing(square), c.expected) << c.x << "x" << c.y;
        EXPECT_EQ(square.xResolution, c.x);
        // The vertical resolution takes the horizontal value even where no row changes, as for 204
        // x 196. In the 0 x 98 case that value is 0.
        EXPECT_EQ(square.yResolution, c.y == 0 ? 0 : c.x) << c.x << "x" << c.y;
        EXPECT_TRUE(SquareAspectProblem(Drawn(rows, c.x, c.y)).empty());
    }
}

TEST(SquareAspect, RefusesAHeightPastThePageBounds) {
    // 8 KB rows, each of 2200 becoming 60: over 1 GB, past the 512 MB bound.
    BilevelPage tall;
    tall.width = 65535;
    tall.height = 2200;
    tall.stride = 8192;
    tall.xResolution = 600;
    tall.yResolution = 10;
    tall.pixels = PixelBuffer::Allocate(size_t{8192} * 2200);
    // Without pixels, the refusal below could have a cause other than the height.
    ASSERT_TRUE(tall.pixels);
    EXPECT_NE(SquareAspectProblem(tall).find("too tall to make square"), std::string::npos)
        << SquareAspectProblem(tall);
    EXPECT_EQ(SquareAspect(tall).width, 0);
}

}  // namespace
}  // namespace quillon
