// Pages made on several threads and taken in order: none lost, none
// early, memory bounded, and a failing maker or taker ends the run.
#include "document/OrderedPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace quillon {
namespace {

using Pages = OrderedPages<int>;

// Each page holds its index plus one (0 is a page that was not made);
// `inHand` counts the pages made and not yet taken.
struct Counted {
    std::atomic<int> inHand{0};
    std::atomic<int> most{0};

    Pages::Make Maker() {
        return [this](int i, int& page) {
            const int now = ++inHand;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            if (i % 7 == 3) throw std::bad_alloc();
            page = i + 1;
        };
    }
};

TEST(OrderedPages, TakesEveryPageInOrderWithFewInHand) {
    for (const int makers : {1, 2, 5}) {
        Counted counted;
        std::vector<Pages::Make> all(static_cast<size_t>(makers), counted.Maker());
        std::vector<int> taken;
        const bool whole = Pages::Run(200, all, [&](int i, int& page) {
            --counted.inHand;
            taken.push_back(i);
            // A page whose making threw comes as one not made.
            EXPECT_EQ(page, i % 7 == 3 ? 0 : i + 1) << i;
            return true;
        });
        EXPECT_TRUE(whole);
        ASSERT_EQ(taken.size(), 200u) << makers;
        for (int i = 0; i < 200; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
        // Two a maker waiting, and the one being taken.
        EXPECT_LE(counted.most.load(), makers == 1 ? 1 : 2 * makers + 1) << makers;
    }
}

TEST(OrderedPages, ATakerThatFailsEndsTheRun) {
    std::atomic<int> made{0};
    const Pages::Make make = [&made](int i, int& page) {
        ++made;
        page = i;
    };
    int taken = 0;
    const bool whole = Pages::Run(1000, {make, make, make, make}, [&taken](int i, int&) {
        ++taken;
        return i < 9;
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(taken, 10);
    // No more than the window past the page that failed was ever made.
    EXPECT_LE(made.load(), 10 + 8 + 4);
    EXPECT_TRUE(Pages::Run(0, {make}, [](int, int&) { return false; }));
}

}  // namespace
}  // namespace quillon
