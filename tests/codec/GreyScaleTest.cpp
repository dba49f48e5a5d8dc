/*
 * Checks the reduction of black-and-white pages to grey images and the choice of thumbnail size.
 * Pages are drawn from an ink function of x and y, and the same function feeds a slow
 * floating-point average that serves as the reference for AverageToGrey. Simple patterns and
 * single columns are checked against values worked out by hand, and a random page against the
 * reference at many sizes. The size rules are tested on page dimensions and resolutions alone,
 * then together with the averaging through GreyThumbnail. Requests that cannot be met must give an
 * empty image.
 */
#include "codec/GreyScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "codec/Limits.h"

namespace quillon {
namespace {

using Ink = std::function<bool(int32_t x, int32_t y)>;

// A page of `width` x `height` with `ink` black, stored in the given
// sense, with a stride wider than it needs, as decoders may leave it.
BilevelPage Page(int32_t width, int32_t height, const Ink& ink, uint8_t sense = kWhiteIsOne, uint16_t xRes = 204,
                 uint16_t yRes = 196) {
    BilevelPage page;
    page.width = width;
    page.height = height;
    page.stride = (width + 7) / 8 + 2;
    page.xResolution = xRes;
    page.yResolution = yRes;
    page.resolutionUnit = 2;
    page.pixelSense = sense;
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(page.stride) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // A bit is set when the pixel's colour is the one that the sense stores as 1; x = 10
            // lands in byte 1 under mask 0x20. Bits are set but never cleared, so the buffer has
            // to start out zeroed. Padding stays 0, which means black when white is one, so an
            // average that read past the width would come out too dark.
            if (ink(x, y) == (sense == kBlackIsOne)) page.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return page;
}

// The exact area average of output pixel (i, j), worked out the slow way:
// every input pixel weighed by the length of its overlap in each axis.
double ExactGrey(const Ink& ink, int32_t inW, int32_t inH, int32_t outW, int32_t outH, int32_t i, int32_t j) {
    // The edges of the output pixel in input coordinates, which may fall inside an input pixel:
    // going from 30 columns to 4, output column 0 spans 0 to 7.5.
    const double x0 = double(i) * inW / outW, x1 = double(i + 1) * inW / outW;
    const double y0 = double(j) * inH / outH, y1 = double(j + 1) * inH / outH;
    double white = 0;
    // Starts at the input row that holds y0, even if only part of it is covered. The test against
    // inH guards the last output row, where rounding could put y1 slightly past the page.
    for (int32_t y = int32_t(std::floor(y0)); y < inH && y < y1; ++y) {
        // The length of the overlap: for a span of 0 to 7.5, input pixel 7 counts min(8, 7.5) -
        // max(7, 0) = 0.5.
        const double dy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int32_t x = int32_t(std::floor(x0)); x < inW && x < x1; ++x) {
            const double dx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            if (!ink(x, y)) white += dx * dy;
        }
    }
    return 255 * white / ((x1 - x0) * (y1 - y0));
}

// Every output pixel within one level of the exact average, in both senses.
void ExpectExactAverage(int32_t inW, int32_t inH, const Ink& ink, int32_t outW, int32_t outH) {
    for (uint8_t sense : {kWhiteIsOne, kBlackIsOne}) {
        const GreyImage grey = AverageToGrey(Page(inW, inH, ink, sense), outW, outH);
        ASSERT_EQ(grey.width, outW);
        ASSERT_EQ(grey.height, outH);
        for (int32_t j = 0; j < outH; ++j) {
            for (int32_t i = 0; i < outW; ++i) {
                const double exact = ExactGrey(ink, inW, inH, outW, outH, i, j);
                // The reference is not rounded while the grey is a whole level, hence the
                // tolerance. A failed ASSERT leaves only this helper, so a caller's loop still
                // goes on to its next size.
                ASSERT_LE(std::abs(grey.Row(j)[i] - exact), 1.0)
                    << inW << "x" << inH << " to " << outW << "x" << outH << " pixel " << i << "," << j << " sense "
                    << int(sense);
            }
        }
    }
}

TEST(GreyScale, UniformAndPatternedPagesGiveTheirShareOfWhite) {
    struct Case {
        const char* what;
        int32_t inW, inH, outW, outH;
        Ink ink;
        int expected;  // every pixel's grey
    };
    // A half-white pixel is 127.5 and must round up to 128. Three quarters white is 191.25, so
    // 191; in the last case 2 of 8 rows are black, 26 of 104 pixels.
    const Case cases[] = {
        {"white", 1728, 40, 64, 5, [](int32_t, int32_t) { return false; }, 255},
        {"black", 1731, 37, 61, 7, [](int32_t, int32_t) { return true; }, 0},
        {"checkerboard", 1728, 64, 216, 8, [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }, 128},
        {"checkerboard, width not a multiple of 8", 1730, 66, 173, 33,
         [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }, 128},
        {"one black row in four", 100, 400, 10, 100, [](int32_t, int32_t y) { return y % 4 == 0; }, 191},
        {"whole page to one pixel, a quarter black", 13, 8, 1, 1, [](int32_t x, int32_t y) { return x < 13 && y < 2; },
         191},
    };
    for (const Case& c : cases) {
        const GreyImage grey = AverageToGrey(Page(c.inW, c.inH, c.ink), c.outW, c.outH);
        // The pixel count must be exactly width times height, so the rows lie together without
        // padding and the loop below sees nothing but real pixels.
        ASSERT_EQ(grey.pixels.size(), size_t(c.outW) * c.outH) << c.what;
        for (uint8_t v : grey.pixels) ASSERT_EQ(v, c.expected) << c.what;
    }
}

TEST(GreyScale, OneBlackColumnGivesItsExactFraction) {
    // Column 5 of 30 black, 30 columns to 4: output column 0 covers
    // columns [0, 7.5), so it is 1 / 7.5 black; the others are white.
    const GreyImage grey = AverageToGrey(Page(30, 6, [](int32_t x, int32_t) { return x == 5; }), 4, 2);
    ASSERT_EQ(grey.width, 4);
    for (int32_t j = 0; j < 2; ++j) {
        // 255 * 6.5 / 7.5 is 221.
        EXPECT_EQ(grey.Row(j)[0], std::lround(255 * (1 - 1 / 7.5)));
        EXPECT_EQ(grey.Row(j)[1], 255);
        EXPECT_EQ(grey.Row(j)[3], 255);
    }
    // Column 7 lies half in output column 0 and half in column 1.
    const GreyImage split = AverageToGrey(Page(30, 6, [](int32_t x, int32_t) { return x == 7; }), 4, 1);
    // Each of the two output columns loses half a pixel out of 7.5, so both come to 255 * 7 / 7.5
    // = 238.
    EXPECT_EQ(split.Row(0)[0], std::lround(255 * (1 - 0.5 / 7.5)));
    EXPECT_EQ(split.Row(0)[1], std::lround(255 * (1 - 0.5 / 7.5)));
}

TEST(GreyScale, RandomPagesMatchTheExactAverageAtOddSizes) {
    // A fixed seed gives the same page on every run, since the standard defines the output of
    // mt19937. About a third of the pixels are black.
    std::mt19937 random(22);
    std::vector<uint8_t> bits(97 * 83);
    for (uint8_t& b : bits) b = random() % 3 == 0;
    const Ink ink = [&](int32_t x, int32_t y) { return bits[size_t(y) * 97 + x] != 0; };
    struct Size {
        int32_t w, h;
    };
    // Shrinking by whole and fractional factors, 1 x 1, a line, and
    // growing in one axis or both (a pixel then covers part of one).
    for (const Size out : {Size{97, 83}, Size{13, 11}, Size{32, 17}, Size{1, 1}, Size{97, 1}, Size{1, 83},
                           Size{48, 166}, Size{200, 7}, Size{131, 101}}) {
        ExpectExactAverage(97, 83, ink, out.w, out.h);
    }
}

TEST(GreyScale, ThumbnailSizeFollowsTheTrueAspectAndNeverGrowsThePage) {
    struct Case {
        const char* what;
        int32_t width, height;
        uint16_t xRes, yRes;
        int32_t box;
        int32_t expectW, expectH;
    };
    // The aspect comes from the physical size. Fine A4 is 1728 / 204 = 8.47 by 2200 / 196 = 11.22,
    // so a height of 256 gives a width of 193. With resolutions of 0 the pixels count as square,
    // and 1100 / 1728 * 256 gives 163.
    const Case cases[] = {
        {"fine A4", 1728, 2200, 204, 196, 256, 193, 256},
        {"normal A4: twice as tall as its raw rows", 1728, 1100, 204, 98, 256, 193, 256},
        {"normal A4 raw rows alone would give", 1728, 1100, 0, 0, 256, 256, 163},
        {"square pixels, landscape", 3000, 1000, 300, 300, 128, 128, 43},
        {"x coarser than y", 1000, 1000, 100, 200, 512, 512, 256},
        {"small page is not grown", 100, 50, 200, 200, 1024, 100, 50},
        {"normal page grows to its square size at most", 200, 50, 200, 100, 1024, 200, 100},
        {"a thin line keeps one pixel", 10000, 2, 200, 200, 256, 256, 1},
        {"no box", 1728, 2200, 204, 196, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No pixels are allocated, because the size must follow from the dimensions and
        // resolutions alone.
        BilevelPage page;
        page.width = c.width;
        page.height = c.height;
        page.xResolution = c.xRes;
        page.yResolution = c.yRes;
        const GreySize size = ThumbnailSize(page, c.box);
        EXPECT_EQ(size.width, c.expectW) << c.what;
        EXPECT_EQ(size.height, c.expectH) << c.what;
    }
}

TEST(GreyScale, NormalPageThumbnailMatchesTheSamePageAtFineResolution) {
    // The same drawing at 98 dpi and, every row doubled, at 196 dpi: the
    // two thumbnails are one picture.
    const Ink ink = [](int32_t x, int32_t y) { return (x / 7 + y / 5) % 3 == 0; };
    const BilevelPage normal = Page(1728, 550, ink, kWhiteIsOne, 204, 98);
    // y / 2 draws each normal row twice, so 1100 rows at 196 cover the same height as 550 at 98.
    const BilevelPage fine = Page(
        1728, 1100, [&](int32_t x, int32_t y) { return ink(x, y / 2); }, kWhiteIsOne, 204, 196);
    const GreyImage a = GreyThumbnail(normal, 256);
    const GreyImage b = GreyThumbnail(fine, 256);
    // The sizes must match before the pixels are compared, because the loop below indexes both
    // images by the size of the first.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(a.width, 256);
    // Works out to about 169.6 rows, so either neighbouring whole number passes.
    EXPECT_NEAR(a.height, 256 * 1100.0 * 204 / 196 / 1728, 1);
    for (size_t k = 0; k < a.pixels.size(); ++k) ASSERT_NEAR(a.pixels[k], b.pixels[k], 1) << k;
}

TEST(GreyScale, RefusesWhatItCannotMake) {
    const BilevelPage page = Page(64, 64, [](int32_t, int32_t) { return false; });
    EXPECT_TRUE(AverageToGrey(page, 0, 10).empty());
    EXPECT_TRUE(AverageToGrey(page, 10, -1).empty());
    // One column past the widest page allowed, with a height that is fine. In the next call each
    // side is within that limit and only the total is too large.
    EXPECT_TRUE(AverageToGrey(page, kMaxPageWidth + 1, 1).empty());
    EXPECT_TRUE(AverageToGrey(page, kMaxPageWidth, kMaxPageWidth).empty());  // past kMaxGreyPixels
    EXPECT_TRUE(AverageToGrey(BilevelPage{}, 10, 10).empty());
    BilevelPage lying = Page(64, 64, [](int32_t, int32_t) { return false; });
    // The page has a stride of 10 bytes, so its buffer was requested for 640, while 65 rows would
    // need 650. The output size is an ordinary one, so only the page itself can be the reason for
    // the refusal.
    lying.height = 65;  // more rows than its buffer holds
    EXPECT_TRUE(AverageToGrey(lying, 8, 8).empty());
    EXPECT_TRUE(GreyThumbnail(page, 0).empty());
}

}  // namespace
}  // namespace quillon
