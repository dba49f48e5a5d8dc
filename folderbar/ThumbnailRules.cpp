#include "folderbar/ThumbnailRules.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>

namespace quillon::folderbar {

PageRect FitPageInCell(int W, int H, int pageWidth, int pageHeight) {
    PageRect r;
    // The empty rectangle makes ReduceBlackWins return nothing, so no page is drawn.
    if (pageWidth <= 0 || pageHeight <= 0) return r;
    const float cellAspect = static_cast<float>(H) / static_cast<float>(W);
    const float pageAspect = static_cast<float>(pageHeight) / static_cast<float>(pageWidth);
    // In a 150 x 160 cell (aspect 1.07) a page of 1728 x 2200 (1.27) is limited by height: 148
    // high, 116 wide, at x 17, y 6.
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
    // Spans join without gaps: with 1728 columns reduced to 116, column 0 covers [0, 14) and
    // column 1 covers [14, 29). The 64-bit product keeps large sizes from overflowing.
    const int first = static_cast<int>(int64_t{index} * source / destination);
    int last = static_cast<int>(int64_t{index + 1} * source / destination);
    if (last <= first) last = first + 1;  // enlarging: the nearest pixel
    return {first, std::min(last, source)};
}

// True when any of bits [first, last) of a row is 0 (black, with the row
// made white-is-1).
bool AnyBlack(const uint8_t* row, int first, int last) {
    // Bits run from the high end of each byte. For [14, 29), bits 14 and 15 are tested singly,
    // byte 2 as a whole, then bits 24 to 28 singly.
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

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The lower-case form of the letters that have one, in the scripts a
// file name is most likely in.
uint32_t FoldCase(uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x178) return 0xFF;  // Y with diaeresis, whose small letter is Latin-1's
    // Latin Extended-A pairs capitals and small letters side by side; the
    // capital comes first, on even code points except in two stretches.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        if (oddCapitals ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    }
    return c;
}

// The code point at `at`, moving past it; a byte that starts no valid
// UTF-8 sequence stands for itself, above every code point.
uint32_t NextCodePoint(const std::string& s, size_t& at) {
    const auto lead = static_cast<uint8_t>(s[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > s.size()) {
        ++at;
        return 0x110000u + lead;
    }
    uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
        if ((next >> 6) != 2) {
            ++at;
            return 0x110000u + lead;
        }
        c = (c << 6) | (next & 0x3Fu);
    }
    at += static_cast<size_t>(length);
    return c;
}

// The run of digits at `at`, moving past it, without its leading zeros.
std::string_view DigitRun(const std::string& s, size_t& at) {
    while (at < s.size() && s[at] == '0' && at + 1 < s.size() && IsDigit(s[at + 1])) ++at;
    const size_t start = at;
    while (at < s.size() && IsDigit(s[at])) ++at;
    return std::string_view(s).substr(start, at - start);
}

// <0, 0 or >0 as `a` comes before, with or after `b` by value and folded
// case alone.
int NaturalCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            // Without leading zeros the longer run is the larger number.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c;
            continue;
        }
        const uint32_t x = FoldCase(NextCodePoint(a, i));
        const uint32_t y = FoldCase(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    return (i < a.size()) - (j < b.size());
}

}  // namespace

bool NaturalNameLess(const std::string& a, const std::string& b) {
    const int c = NaturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;
}

std::string ItemSummary(int pageCount, const BilevelPage* p) {
    char text[96];
    if (p == nullptr) {
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", 0, 0, 0, 0, 0);
    } else {
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", static_cast<uint16_t>(pageCount), p->bitsPerPixel, p->width,
                      p->height, p->coding);
    }
    return text;
}

SummaryFields ParseSummary(const std::string& summary) {
    SummaryFields f;
    // After a malformed field the stream stays failed, so the fields behind it keep their zeros.
    std::istringstream in(summary);
    char comma = 0;
    in >> f.pageCount >> comma >> f.bitsPerPixel >> comma >> f.width >> comma >> f.height >> comma >> f.coding;
    return f;
}

std::string InfoTip(const std::string& fileName, const std::optional<FileTime>& created, const std::string& summary,
                    const InfoTipLabels& labels) {
    const SummaryFields f = ParseSummary(summary);
    std::string when;
    if (created) {
        const int hour12 = created->hour % 12 == 0 ? 12 : created->hour % 12;
        char text[64];
        std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d", created->year, created->month, created->day,
                      hour12, created->minute);
        when = text;
    }
    return fileName + "\n" + when + "\n" + labels.size + std::to_string(f.width) + "x" + std::to_string(f.height) +
           "\n" + labels.pages + std::to_string(f.pageCount);
}

void SummaryList::Append(uint64_t generation, std::string summary) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Compared under the same lock as the push, so a Clear cannot slip in between.
    if (generation == generation_) items_.push_back(std::move(summary));
}

std::optional<std::string> SummaryList::At(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= items_.size()) return std::nullopt;
    // A copy, because a later Append may move the strings in memory once the lock is released.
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
