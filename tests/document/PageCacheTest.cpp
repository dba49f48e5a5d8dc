#include "formats/PageCache.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillon {
namespace {

BilevelPage PageOf(int32_t width, int32_t height, uint8_t fill) {
    BilevelPage page;
    page.width = width;
    page.height = height;
    page.stride = (width + 7) / 8;
    page.coding = kCodingG4;
    const size_t bytes = static_cast<size_t>(page.stride) * static_cast<size_t>(height);
    page.pixels = PixelBuffer::Allocate(bytes);
    std::memset(page.pixels.data(), fill, bytes);
    return page;
}

PageCacheKey KeyAt(uint32_t offset) {
    PageCacheKey key;
    key.offset = offset;
    key.length = 100;
    key.threshold = 50;
    key.flagNum = 3;
    return key;
}

// Rows are kept for the most recent blocks, within the count and the byte
// budget; older blocks keep their placement, so that they are decoded
// again without trials; a page larger than the budget keeps none.
TEST(PageCache, KeepsRowsOfRecentBlocksAndPlacementsOfAll) {
    PageCache cache;
    const PagePlacement placed{true, kCodingG4, 2, 1728};
    const size_t blocks = PageCache::kMostPixelBlocks + 2;
    for (uint32_t i = 0; i < blocks; ++i) cache.Keep(KeyAt(i), placed, {}, PageOf(1728, 10, static_cast<uint8_t>(i)));
    ASSERT_EQ(cache.size(), blocks);
    for (uint32_t i = 0; i < blocks; ++i) {
        PageCacheKey key = KeyAt(i);
        const PageCache::Entry* e = cache.Find(key);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_TRUE(e->placement.found) << i;
        EXPECT_EQ(e->placement.bitOrder, 2) << i;
        // Find made each the newest in turn, and the last two were the oldest.
        EXPECT_EQ(static_cast<bool>(e->page.pixels), i >= 2) << i;
    }
    PageCacheKey other = KeyAt(0);
    other.threshold = 10;
    EXPECT_EQ(cache.Find(other), nullptr);

    // A page past the budget keeps its placement only, and the rows of
    // the others stay.
    const auto large = static_cast<int32_t>(PageCache::kPixelBudget / 1024 + 1);
    cache.Keep(KeyAt(99), placed, {}, PageOf(8192, large, 0xAA));
    ASSERT_NE(cache.Find(KeyAt(99)), nullptr);
    EXPECT_TRUE(cache.Find(KeyAt(99))->placement.found);
    EXPECT_FALSE(cache.Find(KeyAt(99))->page.pixels);
    EXPECT_TRUE(cache.Find(KeyAt(blocks - 1))->page.pixels);
    // Half the budget twice over: the older of the two gives its rows up.
    const auto half = static_cast<int32_t>(PageCache::kPixelBudget / 1024 / 2 + 1);
    cache.Keep(KeyAt(200), placed, {}, PageOf(8192, half, 1));
    cache.Keep(KeyAt(201), placed, {}, PageOf(8192, half, 2));
    EXPECT_TRUE(cache.Find(KeyAt(201))->page.pixels);
    EXPECT_FALSE(cache.Find(KeyAt(200))->page.pixels);
}

TEST(PageCache, CopyGivesTheSameRowsInABufferOfItsOwn) {
    const BilevelPage from = PageOf(13, 3, 0x5A);
    BilevelPage to;
    ASSERT_TRUE(CopyBilevelPage(from, to));
    EXPECT_EQ(to.width, 13);
    EXPECT_EQ(to.coding, kCodingG4);
    ASSERT_EQ(to.pixels.size(), from.pixels.size());
    EXPECT_NE(to.pixels.data(), from.pixels.data());
    EXPECT_EQ(std::memcmp(to.pixels.data(), from.pixels.data(), from.pixels.size()), 0);
}

}  // namespace
}  // namespace quillon
