#include "folderbar/ThumbnailRules.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace quillon::folderbar {

PageRect FitPageInCell(int W, int H, int pageWidth, int pageHeight) {
    PageRect r;
    if (pageWidth <= 0 || pageHeight <= 0) return r;
    const float cellAspect = static_cast<float>(H) / static_cast<float>(W);
    const float pageAspect = static_cast<float>(pageHeight) / static_cast<float>(pageWidth);
    if (pageAspect > cellAspect) {
        r.height = H - 12;
        r.width = static_cast<int>(static_cast<float>(r.height) / pageAspect);
        r.x = (W - r.width) / 2;
        r.y = 6;
    } else {
        r.width = W - 12;
        r.height = static_cast<int>(static_cast<float>(r.width) * pageAspect);
        r.x = 6;
        r.y = (H - r.height) / 2;
    }
    return r;
}

namespace {

// The page columns a destination column covers: [first, last).
struct Span {
    int first, last;
};

Span Covered(int index, int destination, int source) {
    const int first = static_cast<int>(int64_t{index} * source / destination);
    int last = static_cast<int>(int64_t{index + 1} * source / destination);
    if (last <= first) last = first + 1;  // enlarging: the nearest pixel
    return {first, std::min(last, source)};
}

// True when any of bits [first, last) of a row is 0 (black, with the row
// made white-is-1).
bool AnyBlack(const uint8_t* row, int first, int last) {
    while (first < last && first % 8 != 0) {
        if ((row[first / 8] & (0x80 >> (first % 8))) == 0) return true;
        ++first;
    }
    while (first + 8 <= last) {
        if (row[first / 8] != 0xFF) return true;
        first += 8;
    }
    while (first < last) {
        if ((row[first / 8] & (0x80 >> (first % 8))) == 0) return true;
        ++first;
    }
    return false;
}

}  // namespace

std::vector<uint8_t> ReduceBlackWins(const BilevelPage& page, int width, int height, const CancelFlag* cancel) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || page.width <= 0 || page.height <= 0 || !page.pixels ||
        static_cast<size_t>(page.height) * static_cast<size_t>(page.stride) > page.pixels.size()) {
        return out;
    }
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const size_t rowBytes = (static_cast<size_t>(page.width) + 7) / 8;
    std::vector<uint8_t> merged(rowBytes);
    std::vector<Span> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = Covered(x, width, page.width);
    for (int y = 0; y < height; ++y) {
        if (IsCancelled(cancel)) return {};
        // The covered rows ANDed together: a 0 bit is black in any of them.
        // With black as 1 bits the rows are ORed and the result complemented.
        const Span rows = Covered(y, height, page.height);
        const bool blackIsOne = page.pixelSense == kBlackIsOne;
        std::copy(page.Row(rows.first), page.Row(rows.first) + rowBytes, merged.begin());
        for (int r = rows.first + 1; r < rows.last; ++r) {
            const uint8_t* row = page.Row(r);
            if (blackIsOne) {
                for (size_t i = 0; i < rowBytes; ++i) merged[i] |= row[i];
            } else {
                for (size_t i = 0; i < rowBytes; ++i) merged[i] &= row[i];
            }
        }
        if (blackIsOne) {
            for (uint8_t& b : merged) b = static_cast<uint8_t>(~b);
        }
        uint8_t* dest = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const Span c = columns[static_cast<size_t>(x)];
            dest[x] = AnyBlack(merged.data(), c.first, c.last) ? 1 : 0;
        }
    }
    return out;
}

std::string ItemSummary(int pageCount, const BilevelPage* p) {
    char text[96];
    if (p == nullptr) {
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", 0, 0, 0, 0, 0);
    } else {
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", static_cast<uint16_t>(pageCount), p->bitsPerPixel,
                      p->width, p->height, p->coding);
    }
    return text;
}

SummaryFields ParseSummary(const std::string& summary) {
    SummaryFields f;
    std::istringstream in(summary);
    char comma = 0;
    in >> f.pageCount >> comma >> f.bitsPerPixel >> comma >> f.width >> comma >> f.height >> comma >> f.coding;
    return f;
}

std::string InfoTip(const std::string& fileName, const std::optional<FileTime>& created, const std::string& summary) {
    const SummaryFields f = ParseSummary(summary);
    std::string when;
    if (created) {
        const int hour12 = created->hour % 12 == 0 ? 12 : created->hour % 12;
        char text[64];
        std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d", created->year, created->month, created->day,
                      hour12, created->minute);
        when = text;
    }
    return fileName + "\n" + when + "\nSize: " + std::to_string(f.width) + "x" + std::to_string(f.height) +
           "\nFax Pages: " + std::to_string(f.pageCount);
}

void SummaryList::Append(uint64_t generation, std::string summary) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation == generation_) items_.push_back(std::move(summary));
}

std::optional<std::string> SummaryList::At(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= items_.size()) return std::nullopt;
    return items_[index];
}

size_t SummaryList::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
}

uint64_t SummaryList::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    return ++generation_;
}

uint64_t SummaryList::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

}  // namespace quillon::folderbar
