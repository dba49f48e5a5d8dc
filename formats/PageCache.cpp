/*
 * Remembers what each block of coded data decoded to, so that a repeated block need not be read or
 * decoded again. LoadThroughCache asks Find first; when the rows are not at hand it reads and
 * decodes the block, then passes the outcome to Keep. The list is ordered by last use, and both
 * evicting entries and dropping rows rely on that order.
 */
#include "formats/PageCache.h"

#include <cstring>

namespace quillon {

bool CopyBilevelPage(const BilevelPage& from, BilevelPage& to) {
    // The two pages must be different objects, since the target is reset before anything is
    // copied.
    ResetPage(to);
    to.reserved = from.reserved;
    to.width = from.width;
    to.height = from.height;
    to.stride = from.stride;
    to.planes = from.planes;
    to.bitsPerPixel = from.bitsPerPixel;
    to.codedSize = from.codedSize;
    to.xResolution = from.xResolution;
    to.yResolution = from.yResolution;
    to.resolutionUnit = from.resolutionUnit;
    to.bitOrder = from.bitOrder;
    to.coding = from.coding;
    to.paperSize = from.paperSize;
    to.pixelSense = from.pixelSense;
    if (!from.pixels) return true;
    to.pixels = PixelBuffer::AllocateUnfilled(from.pixels.size());
    if (!to.pixels) {
        ResetPage(to);
        return false;
    }
    std::memcpy(to.pixels.data(), from.pixels.data(), from.pixels.size());
    return true;
}

const PageCache::Entry* PageCache::Find(const PageCacheKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            // Splicing relinks the node without copying its rows; the returned pointer holds until
            // Keep or Clear removes the entry.
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front();
        }
    }
    return nullptr;
}

void PageCache::Keep(const PageCacheKey& key, const PagePlacement& placement, const std::string& problem,
                     const BilevelPage& page) {
    // Removing the old entry first keeps keys unique, and replacing one in a full list of 1024
    // evicts no other block.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.erase(it);
            break;
        }
    }
    if (entries_.size() >= kMostBlocks) entries_.pop_back();
    Entry entry;
    entry.key = key;
    entry.placement = placement;
    entry.problem = problem;
    // Without memory for the copy only the placement is kept.
    if (page.pixels && page.pixels.size() <= kPixelBudget) CopyBilevelPage(page, entry.page);
    entries_.push_front(std::move(entry));
    DropOldRows();
}

// The most recent entries keep their rows while they fit in the budget
// and the count.
void PageCache::DropOldRows() {
    size_t bytes = 0;
    size_t withRows = 0;
    for (Entry& entry : entries_) {
        if (!entry.page.pixels) continue;
        const size_t size = entry.page.pixels.size();
        // The subtraction cannot wrap, as bytes never exceeds the budget. With rows of 30, 40 and
        // 20 MiB, the 40 is dropped (34 left) but the older 20 stays.
        if (withRows >= kMostPixelBlocks || size > kPixelBudget - bytes) {
            ResetPage(entry.page);
            continue;
        }
        bytes += size;
        ++withRows;
    }
}

std::string LoadThroughCache(PageCache& cache, const PageCacheKey& key, const BlockReader& read, BilevelPage& page) {
    ResetPage(page);
    DetectedPageRequest request;
    request.threshold = key.threshold;
    request.flagNum = key.flagNum;
    request.width = key.width;
    request.heightLimit = key.heightLimit;
    PagePlacement placement;
    if (const PageCache::Entry* known = cache.Find(key)) {
        if (!known->problem.empty()) return known->problem;
        // If the copy fails for lack of memory, the block is decoded again.
        if (known->page.pixels && CopyBilevelPage(known->page, page)) return {};
        // Copied out because Keep erases the entry that known points to.
        placement = known->placement;
    }
    std::string problem = read(request);
    if (problem.empty()) problem = DecodeDetectedPage(request, placement, page);
    // A block that cannot be read now may be readable later (a file still
    // being written); only what its data decodes to is kept.
    if (problem.empty() || placement.found || request.data != nullptr) cache.Keep(key, placement, problem, page);
    return problem;
}

}  // namespace quillon
