// Run lists and the row writer shared by the line decoders.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "codec/ByteOrder.h"
#include "codec/Invariants.h"

namespace quillon {

// The runs of one coded line.
//
// Invariants: items[0..size) alternate white, black, white, ... starting
// with white; a line that begins with black has a white run of 0 first.
// For the line being decoded, `size` counts the runs stored so far; for the
// reference line, `cursor` counts the runs already consumed, so the sum of
// items[0..cursor) is the position of the reference change b1.
// A line of `width` pixels has at most width + 1 runs (the leading white run
// of 0 and then one run per pixel), which is the capacity.
struct RunList {
    std::vector<uint32_t> items;
    uint32_t size = 0;
    uint32_t cursor = 0;
    uint32_t capacity = 0;  // items.size()
    uint64_t sum = 0;       // of items[0..size)

    // false when the memory cannot be had.
    bool Allocate(int32_t width) {
        try {
            items.assign(static_cast<size_t>(width) + 1, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity = static_cast<uint32_t>(items.size());
        size = 0;
        cursor = 0;
        sum = 0;
        return true;
    }
    bool empty() const { return size == 0; }
    // The documented invariants that hold between lines: no more runs
    // than room, the cursor among them, `sum` their sum. For checks.
    bool Consistent() const {
        if (size > capacity || cursor > size) return false;
        uint64_t total = 0;
        for (uint32_t i = 0; i < size; ++i) total += items[i];
        return total == sum;
    }
    void Clear() {
        size = 0;
        cursor = 0;
        sum = 0;
    }
    void Append(uint32_t run) {
        if (size < capacity) {
            items[size++] = run;
            sum += run;
        }
    }
    // The reference for the first line of a page (and after damage in
    // Group 4): one white run across the whole width.
    void SetAllWhite(int32_t width) {
        items[0] = static_cast<uint32_t>(width);
        size = 1;
        cursor = 0;
        sum = static_cast<uint64_t>(width);
    }
    // Whether this is one white run across `width` pixels, as SetAllWhite
    // makes it and as a white line decodes.
    bool IsAllWhite(uint32_t width) const { return size == 1 && items[0] == width; }
    // Becomes `line`, which is left holding what this list held: for a
    // reference line that the next line's list replaces, without copying.
    void TakeFrom(RunList& line) {
        QUILLON_INVARIANT(line.size <= line.capacity);
        items.swap(line.items);
        std::swap(size, line.size);
        std::swap(capacity, line.capacity);
        std::swap(sum, line.sum);
        cursor = 0;
        line.cursor = 0;
    }
    void CopyFrom(const RunList& line) {
        QUILLON_INVARIANT(line.size <= capacity);
        std::memcpy(items.data(), line.items.data(), line.size * sizeof(uint32_t));
        size = line.size;
        cursor = 0;
        sum = line.sum;
    }
};

class EdgeMap;

// Writes runs into one row, most significant bit first. Rows start cleared,
// so only runs of value 0 set bits (to 1); others just move the position.
// Pixels past `capacity` are dropped.
//
// A row may also start `dirty`, holding whatever was there: it is cleared
// before the first bit is set, or written whole by the drawing that writes
// every byte, so that a page raster need not be zero-filled first.
struct RowWriter {
    uint8_t* row = nullptr;
    uint32_t position = 0;  // in pixels from the left edge
    uint32_t capacity = 0;  // pixels the row holds
    uint32_t bytes = 0;     // bytes the row holds
    bool dirty = false;

    void Clean() {
        if (dirty && row != nullptr) std::memset(row, 0, bytes);
        dirty = false;
    }

    void Start(uint8_t* newRow, uint32_t pixels, uint32_t strideBytes) {
        Point(newRow, pixels, strideBytes);
        if (row != nullptr) std::memset(row, 0, strideBytes);
        dirty = false;
    }
    // Points the writer at a row that is already cleared.
    void Point(uint8_t* newRow, uint32_t pixels, uint32_t strideBytes) {
        row = newRow;
        capacity = pixels;
        bytes = strideBytes;
        position = 0;
    }
    // Keeps the row as it is and drops every further pixel.
    void Park() {
        capacity = position = bytes = 0;
        dirty = false;
    }

    // 0, or -1 when some pixels fell past the row's end.
    int PutRun(uint32_t length, int value) {
        const uint32_t room = position < capacity ? capacity - position : 0;
        const uint32_t kept = length < room ? length : room;
        if (value == 0 && kept > 0) SetBits(position, kept);
        position += kept;
        QUILLON_INVARIANT(position <= capacity);
        return kept == length ? 0 : -1;
    }

    // The same as PutRun(runs[i], (i & 1) ^ sense) for each run in turn on
    // a clear row: runs alternate white and black from white, and those
    // whose value comes out 0 are drawn.
    void PutRuns(const uint32_t* runs, uint32_t count, int sense);

    // The same for a line given by where its runs end: run i covers
    // [at[i], at[i+1]), at[0] is 0, and every end lies within the row.
    void PutChanges(const uint32_t* at, uint32_t count, int sense);

    // The same, where `edges` holds a flip at every at[i] from at[1] on
    // (the width's included or not); leaves it clear.
    void PutLine(const uint32_t* at, uint32_t count, EdgeMap& edges, int sense);

private:
    // A white line of `pixels` pixels from the row's start: every byte of a
    // dirty row is written, so it need not be cleared first.
    void FillWhite(uint32_t pixels, int sense) {
        if (!dirty) {
            if (sense == 0) SetBits(0, pixels);
            return;
        }
        uint32_t at = 0;
        if (sense == 0) {
            at = pixels / 8;
            std::memset(row, 0xFF, at);
            if (pixels % 8 != 0) row[at++] = static_cast<uint8_t>(0xFF00u >> (pixels % 8));
        }
        std::memset(row + at, 0, bytes - at);
        dirty = false;
    }
    // After drawing that wrote the first `rowBytes` bytes whole.
    void WroteBytes(uint32_t rowBytes) {
        if (dirty && bytes > rowBytes) std::memset(row + rowBytes, 0, bytes - rowBytes);
        dirty = false;
    }

    void SetBits(uint32_t start, uint32_t count) {
        Clean();
        uint8_t* p = row + start / 8;
        const uint32_t lead = start % 8;
        if (lead + count <= 8) {
            *p |= static_cast<uint8_t>((0xFFu >> lead) & ~(0xFFu >> (lead + count)));
            return;
        }
        if (lead != 0) {
            *p++ |= static_cast<uint8_t>(0xFFu >> lead);
            count -= 8 - lead;
        }
        std::memset(p, 0xFF, count / 8);
        p += count / 8;
        if (count % 8 != 0) *p |= static_cast<uint8_t>(0xFF00u >> (count % 8));
    }
};

// Drawing a row by its edges: each edge flips its pixel and every later
// pixel of its 64-pixel word in a change map, so that a word's pixels are
// its map word XOR the colour the row had when the word began. That costs
// a few instructions per edge and per word, and no branch that depends on
// the runs. Drawing clears the pixels past the row's width in its last
// byte, so an edge may fall at the width or not, as suits the caller.
class EdgeMap {
public:
    explicit EdgeMap(uint32_t pixels) : words_(pixels / 64 + 1) {
        // One word past the row for an edge at its end.
        if (words_ > kStackWords) {
            heap_.assign(words_, 0);
            edges_ = heap_.data();
        } else {
            Clear();
        }
    }
    void Clear() { std::memset(edges_, 0, words_ * sizeof(uint64_t)); }
    // Clears the word of the edge at `x`, for a map holding that one edge.
    void ClearWordOf(uint32_t x) { edges_[x / 64] = 0; }
    uint64_t* words() { return edges_; }

    // Flips the edge at `x` in place: for a caller whose flips come far
    // enough apart that each finds the store of the one before done.
    [[gnu::always_inline]] void Flip(uint64_t x) { edges_[x / 64] ^= ~uint64_t{0} >> (x % 64); }

    // Flips at edges that come in order, left to right, as a line's runs
    // end. The flips of one word are gathered in a register and the word
    // stored after each, so that no flip waits for the store of the one
    // before. (Kept apart from the map, whose words could otherwise be
    // taken to overlap the gathered bits.)
    class Sweep {
    public:
        explicit Sweep(uint64_t* words) : edges_(words) {}
        [[gnu::always_inline]] void Flip(uint64_t x) {
            const auto w = static_cast<uint32_t>(x / 64);
            // A mask, not a choice, so that no branch guesses at the runs.
            const uint64_t same = uint64_t{0} - static_cast<uint64_t>(w == word_);
            bits_ = (bits_ & same) ^ (~uint64_t{0} >> (x % 64));
            word_ = w;
            edges_[w] = bits_;
        }

    private:
        uint64_t* edges_;
        uint32_t word_ = 0;  // the word the last edge fell in
        uint64_t bits_ = 0;  // its flips so far
    };

    // Writes `pixels` pixels into `row`, starting in the colour of `fill`
    // (all ones or all zeros), and clears the rest of the last byte. The
    // map is left clear for the next row.
    void Draw(uint8_t* row, uint32_t pixels, uint64_t fill) {
        const uint32_t rowBytes = (pixels + 7) / 8;
        const uint32_t wholeWords = rowBytes / 8;
        uint64_t carry = fill;
        for (uint32_t w = 0; w < wholeWords; ++w) {
            const uint64_t e = edges_[w];
            edges_[w] = 0;
            PutBe64(row + size_t{w} * 8, e ^ carry);
            // The colour after this word, worked out from the map alone so
            // that the words wait on one another by a single XOR.
            carry ^= uint64_t{0} - (e & 1);
        }
        uint32_t w = wholeWords;
        const uint64_t past = pixels % 8 == 0 ? 0 : ~uint64_t{0} >> (pixels % 64);
        if (w * 8 < rowBytes) {
            uint8_t tail[8];
            PutBe64(tail, (edges_[w] ^ carry) & ~past);
            std::memcpy(row + size_t{w} * 8, tail, rowBytes - size_t{w} * 8);
        } else if (past != 0) {
            row[rowBytes - 1] &= static_cast<uint8_t>(0xFF00u >> (pixels % 8));
        }
        // The word of the last pixels, and the one past them.
        for (; w < words_; ++w) edges_[w] = 0;
    }

private:
    static constexpr uint32_t kStackWords = 128;
    uint32_t words_;
    uint64_t local_[kStackWords];
    std::vector<uint64_t> heap_;
    uint64_t* edges_ = local_;
};

inline void RowWriter::PutRuns(const uint32_t* runs, uint32_t count, int sense) {
    if (position != 0 || row == nullptr) {
        for (uint32_t i = 0; i < count; ++i) PutRun(runs[i], static_cast<int>(i & 1) ^ sense);
        return;
    }
    if (count == 1 && runs[0] >= capacity) {
        // A white line across the row, the commonest line of all.
        FillWhite(capacity, sense);
        position = capacity;
        return;
    }
    EdgeMap map(capacity);
    EdgeMap::Sweep edges(map.words());
    // Runs alternate white and black from white, and value 0 is drawn.
    // Every edge between two runs bounds exactly one drawn run; the line's
    // start does when its first (white) run is drawn, and its end when the
    // last run is. Edges past the row are cut to its end, where a run cut
    // short ends too, so the pixels past the row stay clear.
    uint64_t edge = 0;
    if (count > 0 && sense == 0) edges.Flip(0);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        edge += runs[i];
        edges.Flip(edge < capacity ? edge : capacity);
    }
    if (count > 0) {
        edge += runs[count - 1];
        if (((count - 1) & 1) == static_cast<uint32_t>(sense)) edges.Flip(edge < capacity ? edge : capacity);
    }
    position = static_cast<uint32_t>(edge < capacity ? edge : capacity);
    QUILLON_INVARIANT(position <= capacity);
    map.Draw(row, capacity, 0);
    WroteBytes((capacity + 7) / 8);
}

// Run ends in order from 0: what PutChanges and PutLine draw from.
inline bool ChangesInOrder(const uint32_t* at, uint32_t count) {
    if (at[0] != 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (at[i + 1] < at[i]) return false;
    }
    return true;
}

inline void RowWriter::PutChanges(const uint32_t* at, uint32_t count, int sense) {
    if constexpr (kCheckInvariants) QUILLON_INVARIANT(ChangesInOrder(at, count));
    // A parked writer (capacity 0) keeps its row as it is.
    if (position != 0 || row == nullptr || count == 0 || at[count] > capacity) {
        for (uint32_t i = 0; i < count; ++i) PutRun(at[i + 1] - at[i], static_cast<int>(i & 1) ^ sense);
        return;
    }
    if (count == 1 && at[1] == capacity) {
        FillWhite(capacity, sense);
        position = capacity;
        return;
    }
    if (count == 1) {
        if (sense == 0) SetBits(0, at[1]);
        position = at[1];
        return;
    }
    EdgeMap map(capacity);
    EdgeMap::Sweep edges(map.words());
    // As in PutRuns: the changes between runs are edges, and so are the
    // line's ends when the run next to them is drawn.
    if (sense == 0) edges.Flip(0);
    for (uint32_t i = 1; i < count; ++i) edges.Flip(at[i]);
    if (((count - 1) & 1) == static_cast<uint32_t>(sense)) edges.Flip(at[count]);
    position = at[count];
    QUILLON_INVARIANT(position <= capacity);
    map.Draw(row, capacity, 0);
    WroteBytes((capacity + 7) / 8);
}

inline void RowWriter::PutLine(const uint32_t* at, uint32_t count, EdgeMap& edges, int sense) {
    if (position != 0 || row == nullptr || count <= 1 || at[count] != capacity) {
        // A white line is a plain fill; a parked writer draws nothing.
        PutChanges(at, count, sense);
        if (count == 1) {
            edges.ClearWordOf(at[1]);
        } else {
            edges.Clear();
        }
        return;
    }
    if constexpr (kCheckInvariants) QUILLON_INVARIANT(ChangesInOrder(at, count));
    // The first run is white, drawn when white is drawn as 1.
    edges.Draw(row, capacity, sense == 0 ? ~uint64_t{0} : 0);
    WroteBytes((capacity + 7) / 8);
    position = capacity;
}

}  // namespace quillon
