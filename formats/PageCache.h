// What the readers that detect each page's coding (QuickLink, Bitware)
// made of each distinct block of coded data in the open file, so that a
// file whose page entries name the same data over and over costs one
// detection and one decoding per block, not one per entry.
//
// Every block keeps its placement (coding, bit order, width) or why it
// gave no page, a few bytes each; the decoded rows are kept for the most
// recent blocks only, up to a byte budget. A page larger than the budget
// keeps no rows (a copy would double the memory of a page that may be
// hundreds of megabytes): it is decoded again, but without trials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "codec/BilevelPage.h"
#include "formats/DetectedPage.h"

namespace quillon {

// A block of coded data and what its decoding was asked for: the same
// bytes at another width, height limit or detection threshold may decode
// otherwise.
struct PageCacheKey {
    uint32_t offset = 0;
    uint32_t length = 0;
    int32_t width = 0;
    int32_t heightLimit = 0;
    uint16_t threshold = 0;
    uint8_t flagNum = 0;
    bool operator==(const PageCacheKey&) const = default;
};

class PageCache {
public:
    static constexpr size_t kMostBlocks = 1024;
    static constexpr size_t kMostPixelBlocks = 8;
    static constexpr size_t kPixelBudget = size_t{64} << 20;

    struct Entry {
        PageCacheKey key;
        PagePlacement placement;
        std::string problem;  // why the block gives no page, when it does not
        BilevelPage page;     // its rows, while they are kept
    };

    // The entry of `key`, made the most recent; nullptr when unknown.
    const Entry* Find(const PageCacheKey& key);
    // Keeps what the block gave: a copy of `page` (when it has rows), its
    // placement and problem.
    void Keep(const PageCacheKey& key, const PagePlacement& placement, const std::string& problem,
              const BilevelPage& page);
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    void DropOldRows();

    std::list<Entry> entries_;  // the most recent first
};

// A copy of every field of `from` and of its raster; false (and `to`
// empty) when the raster cannot be had.
bool CopyBilevelPage(const BilevelPage& from, BilevelPage& to);

// Reads the block's data into the request (data and length); empty, or
// why it cannot be read.
using BlockReader = std::function<std::string(DetectedPageRequest& request)>;

// The page of the block `key` names: from the cache when its rows or its
// problem are kept, else read with `read` and decoded (without trials
// when its placement is kept), and kept. Empty, or why there is no page;
// `page` is empty then.
// The request is the key's: its settings, width and height limit.
std::string LoadThroughCache(PageCache& cache, const PageCacheKey& key, const BlockReader& read, BilevelPage& page);

// The block reader of a family reader whose ReadPageData(index) reads the
// page's data into its buffer.
template <class Reader>
BlockReader PageDataOf(Reader& reader, int index) {
    return [&reader, index](DetectedPageRequest& r) -> std::string {
        if (reader.ReadPageData(index) != 0) return "unreadable: its data cannot be read from the file";
        r.data = reader.data.data();
        r.length = reader.dataLength;
        r.cancel = reader.cancel;
        return {};
    };
}

}  // namespace quillon
