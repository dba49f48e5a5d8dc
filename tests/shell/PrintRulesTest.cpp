#include "shell/PrintRules.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillon::shell
