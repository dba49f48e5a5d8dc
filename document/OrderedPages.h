// Pages of one file made on several threads and handed on in page order:
// each maker (a thread's own reader of the file, so no reader is shared)
// decodes and codes the pages it claims, and the calling thread takes
// them one by one, from the first, to write them. At most two pages per
// maker are claimed and not yet taken (besides the one being written), so
// a file of a thousand pages holds no more of them in memory than a file
// of ten.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quillon {

template <class Page>
class OrderedPages {
public:
    // Makes page `index` into a value-initialised `page`; a page that
    // cannot be made is left as it is for the taker to tell.
    using Make = std::function<void(int index, Page& page)>;
    // Takes page `index`; false stops the run (an output that cannot be
    // written), and the pages still being made are thrown away.
    using Take = std::function<bool(int index, Page& page)>;

    // Pages 0 to count - 1 through `makers` (the first alone makes them
    // on the calling thread when there is only one, or no thread can be
    // started) and `take`; false when `take` stopped the run.
    static bool Run(int count, std::vector<Make> makers, const Take& take) {
        if (count <= 0 || makers.empty()) return true;
        if (makers.size() == 1) return RunHere(count, makers.front(), take);
        OrderedPages run(count, makers.size() * 2);
        return run.RunOn(makers, take);
    }

private:
    struct Slot {
        Page page{};
        bool ready = false;
    };

    OrderedPages(int count, size_t window) : count_(count), window_(static_cast<int>(window)), slots_(window) {}

    static bool RunHere(int count, const Make& make, const Take& take) {
        for (int i = 0; i < count; ++i) {
            Page page{};
            MakeSafely(make, i, page);
            if (!take(i, page)) return false;
        }
        return true;
    }

    // No exception may end a thread: a page whose making ran out of
    // memory goes on as a page that could not be made.
    static void MakeSafely(const Make& make, int index, Page& page) {
        try {
            make(index, page);
        } catch (...) {
            page = Page{};
        }
    }

    bool RunOn(std::vector<Make>& makers, const Take& take) {
        std::vector<std::thread> threads;
        for (const Make& make : makers) {
            try {
                threads.emplace_back([this, &make] { Work(make); });
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        if (threads.empty()) return RunHere(count_, makers.front(), take);
        const bool whole = TakeInOrder(take);
        Stop();
        for (std::thread& thread : threads) thread.join();
        return whole;
    }

    // Claims the next page while the window has room for it; -1 when there
    // is none left or the run stopped.
    int Claim() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return stopped_ || next_ >= count_ || next_ < taken_ + window_; });
        if (stopped_ || next_ >= count_) return -1;
        return next_++;
    }

    void Work(const Make& make) {
        for (int index = Claim(); index >= 0; index = Claim()) {
            Page page{};
            MakeSafely(make, index, page);
            {
                // The window keeps the claimed pages' slots apart.
                std::lock_guard<std::mutex> lock(mutex_);
                Slot& slot = slots_[static_cast<size_t>(index % window_)];
                slot.page = std::move(page);
                slot.ready = true;
            }
            made_.notify_all();
        }
    }

    Page Await(int index) {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_[static_cast<size_t>(index % window_)];
        made_.wait(lock, [&slot] { return slot.ready; });
        Page page = std::move(slot.page);
        slot.page = Page{};
        slot.ready = false;
        ++taken_;
        return page;
    }

    bool TakeInOrder(const Take& take) {
        for (int i = 0; i < count_; ++i) {
            Page page = Await(i);
            room_.notify_all();
            if (!take(i, page)) return false;
        }
        return true;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        room_.notify_all();
    }

    const int count_;
    const int window_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable room_;  // a slot came free, or the run stopped
    std::condition_variable made_;  // a page is ready
    int next_ = 0;
    int taken_ = 0;
    bool stopped_ = false;
};

// How many threads should make the pages of a file of `pages` pages when
// `wanted` may: one for a single page, never more than there are pages.
inline unsigned PageMakersFor(unsigned wanted, int pages) {
    if (pages <= 1 || wanted <= 1) return 1;
    return wanted < static_cast<unsigned>(pages) ? wanted : static_cast<unsigned>(pages);
}

}  // namespace quillon
