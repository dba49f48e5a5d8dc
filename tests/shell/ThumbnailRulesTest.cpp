#include "folderbar/ThumbnailRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon::folderbar {
namespace {

TEST(ThumbnailRules, PagesFitTheirCells) {
    struct Case {
        int cellW, cellH, pageW, pageH;
        PageRect expected;
    };
    // A margin of 6 is kept on each side, and the tighter side sets the scale. In a 150 x 160 cell
    // 138 x 148 remain: 1728 x 2200 becomes 148 high and 148 * 1728 / 2200 = 116 wide, and its
    // left edge is (150 - 116) / 2 = 17. An empty page gives an empty rectangle.
    const Case cases[] = {
        {150, 160, 1728, 2200, {17, 6, 116, 148}},  // taller than the cell
        {150, 160, 1728, 1100, {6, 36, 138, 87}},   // wider than the cell
        {260, 270, 1728, 2200, {29, 6, 202, 258}},
        {470, 480, 1728, 1728, {6, 11, 458, 458}},
        {150, 160, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitPageInCell(c.cellW, c.cellH, c.pageW, c.pageH), c.expected) << c.pageW << "x" << c.pageH;
    }
}

// The folder bar's order: numbers by value, letters case folded, and the
// bytes of the names when nothing else tells them apart.
TEST(ThumbnailRules, NamesGoInNaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"fax2.tif", "fax10.tif", true},
        {"Fax10.tif", "fax9.tif", false},
        {"b.tif", "C.tif", true},     // case folded, not upper before lower
        {"A.tif", "a.tif", true},     // equal folded: by bytes
        {"page7", "page007", false},  // equal value: by bytes, '0' first
        {"page007", "page7", true},
        {"page7", "page7a", true},                          // a name before its longer forms
        {"x1y2", "x1y10", true},                            // every digit run by value
        {"a99", "a123456789012345678901234567890", true},   // beyond any integer type
        {"a0", "a000", true},                               // equal value: by bytes, the shorter first
        {"0", "a", true},                                   // digits before letters
        {"\xC3\x89mile", "\xC3\xA9mile", true},             // E acute, e acute: folded equal, by bytes
        {"\xC3\xA9t\xC3\xA9", "Zoe", false},                // folding keeps letters past z past it
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9s", true},  // folded, then the shorter first
        {"\xD0\x91", "\xD0\xB0", false},                    // Cyrillic Be after small a
        {"\xFF.tif", "z.tif", false},                       // not UTF-8: after every letter
        {"\xC3", "\xC3", false},                            // cut UTF-8, equal names
        {"", "a", true},
        {"same", "same", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
        // Strict: never both ways, and one way unless the names are equal.
        const bool back = NaturalNameLess(c.b, c.a);
        EXPECT_FALSE(c.less && back) << c.a << " / " << c.b;
        EXPECT_EQ(c.less || back, std::string(c.a) != c.b) << c.a << " / " << c.b;
    }
    // The order the folder bar shows, whatever the directory's order was.
    std::vector<std::string> names = {"c", "20", "B", "1", "a", "2", "10", "A", "01", "1a", "b"};
    const std::vector<std::string> expected = {"01", "1", "1a", "2", "10", "20", "A", "a", "B", "b", "c"};
    for (int shuffle = 0; shuffle < 20; ++shuffle) {
        std::rotate(names.begin(), names.begin() + 3, names.end());
        std::swap(names[static_cast<size_t>(shuffle) % names.size()], names.back());
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), NaturalNameLess);
        EXPECT_EQ(sorted, expected);
    }
}

// Needs at least one row, and takes the width from the first. The stride must equal the whole
// bytes PackRows writes per row, or later rows would be read shifted.
BilevelPage PageFromRows(const testing::PixelRows& rows) {
    BilevelPage page;
    page.width = static_cast<int32_t>(rows[0].size());
    page.height = static_cast<int32_t>(rows.size());
    page.stride = (page.width + 7) / 8;
    const auto packed = testing::PackRows(rows);
    page.pixels = PixelBuffer::Allocate(packed.size());
    std::copy(packed.begin(), packed.end(), page.pixels.data());
    return page;
}

// A one-pixel line anywhere in the area a destination pixel covers makes
// it black, so hairlines survive any reduction.
TEST(ThumbnailRules, BlackWinsReduction) {
    testing::PixelRows rows = testing::BlankRows(1728, 2200);
    for (int y = 0; y < 2200; ++y) rows[static_cast<size_t>(y)][1000] = 1;  // a vertical hairline
    for (int x = 0; x < 1728; ++x) rows[1501][static_cast<size_t>(x)] = 1;  // a horizontal one
    const BilevelPage page = PageFromRows(rows);
    const std::vector<uint8_t> small = ReduceBlackWins(page, 116, 148);
    ASSERT_EQ(small.size(), size_t{116} * 148);
    // One whole column and one whole row come out black, where the lines
    // are, and nothing else.
    std::vector<int> perColumn(116, 0);
    std::vector<int> perRow(148, 0);
    int black = 0;
    for (int y = 0; y < 148; ++y) {
        for (int x = 0; x < 116; ++x) {
            if (small[static_cast<size_t>(y * 116 + x)] != 1) continue;
            ++perColumn[static_cast<size_t>(x)];
            ++perRow[static_cast<size_t>(y)];
            ++black;
        }
    }
    EXPECT_EQ(black, 116 + 148 - 1);
    const auto fullColumn = std::find(perColumn.begin(), perColumn.end(), 148) - perColumn.begin();
    const auto fullRow = std::find(perRow.begin(), perRow.end(), 116) - perRow.begin();
    EXPECT_NEAR(static_cast<double>(fullColumn), 1000.0 * 116 / 1728, 1.0);
    EXPECT_NEAR(static_cast<double>(fullRow), 1501.0 * 148 / 2200, 1.0);
    // Enlarging takes the nearest pixel.
    const BilevelPage tiny = PageFromRows({{1, 0}, {0, 0}});
    EXPECT_EQ(ReduceBlackWins(tiny, 4, 4), (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ReduceBlackWins(BilevelPage{}, 10, 10).empty());
}

TEST(ThumbnailRules, SummariesAndTips) {
    BilevelPage page;
    page.width = 1728;
    page.height = 2200;
    page.bitsPerPixel = 1;
    page.coding = kCodingG4;
    EXPECT_EQ(ItemSummary(2, &page), "2,1,1728,2200,7");
    // Without a page all fields are zero, even the count of 5 that was passed in.
    EXPECT_EQ(ItemSummary(5, nullptr), "0,0,0,0,0");
    const SummaryFields f = ParseSummary("2,1,1728,2200,7");
    EXPECT_EQ(f.pageCount, 2);
    EXPECT_EQ(f.height, 2200);
    EXPECT_EQ(f.coding, 7);
    EXPECT_EQ(InfoTip("fax.tif", FileTime{2009, 5, 3, 10, 22}, "2,1,1728,2200,7"),
              "fax.tif\n2009.05.03 10:22\nSize: 1728x2200\nFax Pages: 2");
    // The hour is shown on a twelve-hour clock without a morning or afternoon mark, so 22:05 reads
    // 10:05.
    EXPECT_EQ(InfoTip("late.tif", FileTime{2009, 5, 3, 22, 5}, "1,1,10,20,5"),
              "late.tif\n2009.05.03 10:05\nSize: 10x20\nFax Pages: 1");
    // An unknown time leaves its line empty instead of dropping it, so the later lines keep their
    // places.
    EXPECT_EQ(InfoTip("gone.awd", std::nullopt, "0,0,0,0,0"), "gone.awd\n\nSize: 0x0\nFax Pages: 0");
}

// Readers see only complete entries, and appends of a cleared generation
// (a worker that had not ended) are dropped.
TEST(ThumbnailRules, SummaryListAcrossThreads) {
    SummaryList list;
    // Clear hands out the generation that Append must present, so a worker has to receive it
    // before it starts.
    const uint64_t generation = list.Clear();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) list.Append(generation, std::to_string(i) + ",1,2,3,4");
        done = true;
    });
    size_t seen = 0;
    // `done` is read before the size. Once it is true all 2000 entries are in, so the size read
    // after it is final and no tail is missed.
    while (!done || seen < list.size()) {
        const size_t n = list.size();
        for (; seen < n; ++seen) ASSERT_EQ(*list.At(seen), std::to_string(seen) + ",1,2,3,4");
    }
    writer.join();
    EXPECT_EQ(list.size(), 2000u);
    list.Clear();
    list.Append(generation, "stale");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.At(0));
}

}  // namespace
}  // namespace quillon::folderbar
