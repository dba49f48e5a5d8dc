#include "shell/PrintRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::shell {
namespace {

TEST(PrintRules, LargestWholePercentageBelowTheFitCentred) {
    struct Case {
        const char* name;
        Size hundredths;
        int dpi, g, m;
        PrintPlacement expected;
    };
    const Case cases[] = {
        // 1728 x 2200 at 200 dpi on a 600 dpi sheet of 5100 x 6600 with
        // offsets of 150: printed at 92 %.
        {"A4 fine on letter", {864, 1100}, 600, 4800, 6300, {15, 114, 4769, 6072, 0.92}},
        // An exact fit of 150 % prints at 149 %.
        {"exact fit", {100, 100}, 200, 300, 600, {1, 151, 298, 298, 1.49}},
        // A small page is enlarged to nearly the whole area.
        {"small page", {50, 40}, 600, 4800, 6300, {1, 1231, 4797, 3837, 15.99}},
        // Over a hundred times too large: the whole area less 10 pixels.
        {"far too large", {100000, 100000}, 600, 500, 400, {5, 5, 490, 390, 0}},
    };
    for (const Case& c : cases) {
        const PrintPlacement p = PlacePrintedPage(c.hundredths, c.dpi, c.dpi, c.g, c.m);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_EQ(p.width, c.expected.width) << c.name;
        EXPECT_EQ(p.height, c.expected.height) << c.name;
        EXPECT_NEAR(p.scale, c.expected.scale, 1e-9) << c.name;
    }
    EXPECT_EQ(PlacePrintedPage({0, 0}, 600, 600, 100, 100).width, 0);
}

TEST(PrintRules, PlaceOnSheetTakesThePrintableAreaFromTheCorner) {
    // The letter sheet at 600 dpi printable from 150 pixels in, as the
    // device reports it.
    PrintSheet sheet;
    sheet.width = 5100;
    sheet.height = 6600;
    sheet.cornerX = sheet.cornerY = 150;
    sheet.dpiX = sheet.dpiY = 600;
    const PrintPlacement p = PlaceOnSheet({864, 1100}, sheet);
    EXPECT_EQ(p, PlacePrintedPage({864, 1100}, 600, 600, 4800, 6300));
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 114);
    // A corner past the middle leaves no printable area.
    sheet.cornerX = 2600;
    EXPECT_EQ(PlaceOnSheet({864, 1100}, sheet).width, 0);
}

std::vector<int> Sheets(const PrintOrder& order) {
    std::vector<int> pages;
    for (int64_t k = 0; k < SheetCount(order); ++k) pages.push_back(PageOnSheet(order, k));
    return pages;
}

TEST(PrintRules, CopiesCollationAndReverseOrderTheSheets) {
    struct Case {
        int from, to, copies;
        bool collate, reverse;
        std::vector<int> sheets;
    };
    const Case cases[] = {
        {1, 3, 1, false, false, {1, 2, 3}},
        {1, 3, 1, true, false, {1, 2, 3}},
        {1, 3, 1, false, true, {3, 2, 1}},
        {1, 3, 1, true, true, {3, 2, 1}},
        {1, 3, 2, false, false, {1, 1, 2, 2, 3, 3}},
        {1, 3, 2, true, false, {1, 2, 3, 1, 2, 3}},
        {1, 3, 2, false, true, {3, 3, 2, 2, 1, 1}},
        {1, 3, 2, true, true, {3, 2, 1, 3, 2, 1}},
        {1, 3, 3, false, false, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {1, 3, 3, true, false, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {1, 3, 3, false, true, {3, 3, 3, 2, 2, 2, 1, 1, 1}},
        {1, 3, 3, true, true, {3, 2, 1, 3, 2, 1, 3, 2, 1}},
        // A range keeps its own pages, reversed within itself.
        {2, 4, 2, true, true, {4, 3, 2, 4, 3, 2}},
        {5, 5, 3, true, false, {5, 5, 5}},
        // Nothing to print.
        {3, 2, 2, true, false, {}},
        {1, 3, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        PrintOrder order;
        order.from = c.from;
        order.to = c.to;
        order.copies = c.copies;
        order.collate = c.collate;
        order.reverse = c.reverse;
        EXPECT_EQ(Sheets(order), c.sheets) << c.from << "-" << c.to << " x" << c.copies
                                           << (c.collate ? " collated" : "") << (c.reverse ? " reversed" : "");
    }
    // The dialog's largest job does not overflow the count.
    PrintOrder big;
    big.from = 1;
    big.to = 2000000000;
    big.copies = 999;
    EXPECT_EQ(SheetCount(big), int64_t{2000000000} * 999);
    big.reverse = true;
    EXPECT_EQ(PageOnSheet(big, SheetCount(big) - 1), 1);
}

TEST(PrintRules, FitSheetKeepsTheSheetsProportionsCentred) {
    struct Case {
        const char* name;
        int sheetWidth, sheetHeight, areaWidth, areaHeight, margin;
        SheetRect expected;
    };
    const Case cases[] = {
        // Letter in a wide window: as tall as fits.
        {"wide window", 5100, 6600, 1000, 800, 10, {199, 10, 602, 780}},
        // Letter in a narrow, tall window: as wide as fits.
        {"tall window", 5100, 6600, 400, 1000, 10, {10, 254, 380, 491}},
        {"no margin", 100, 100, 50, 80, 0, {0, 15, 50, 50}},
        {"margin eats the window", 5100, 6600, 20, 800, 10, {}},
        {"no sheet", 0, 6600, 1000, 800, 10, {}},
        {"sheet too slim to show", 1, 100000, 1000, 50, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitSheet(c.sheetWidth, c.sheetHeight, c.areaWidth, c.areaHeight, c.margin), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quillon::shell
