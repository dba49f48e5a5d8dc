// Run lists and the row writer shared by the line decoders.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "codec/ByteOrder.h"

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
        return true;
    }
    bool empty() const { return size == 0; }
    void Clear() {
        size = 0;
        cursor = 0;
    }
    void Append(uint32_t run) {
        if (size < capacity) items[size++] = run;
    }
    // The reference for the first line of a page (and after damage in
    // Group 4): one white run across the whole width.
    void SetAllWhite(int32_t width) {
        items[0] = static_cast<uint32_t>(width);
        size = 1;
        cursor = 0;
    }
    void CopyFrom(const RunList& line) {
        std::memcpy(items.data(), line.items.data(), line.size * sizeof(uint32_t));
        size = line.size;
        cursor = 0;
    }
};

// Writes runs into one row, most significant bit first. Rows start cleared,
// so only runs of value 0 set bits (to 1); others just move the position.
// Pixels past `capacity` are dropped.
struct RowWriter {
    uint8_t* row = nullptr;
    uint32_t position = 0;  // in pixels from the left edge
    uint32_t capacity = 0;  // pixels the row holds
    uint32_t bytes = 0;     // bytes the row holds

    void Start(uint8_t* newRow, uint32_t pixels, uint32_t strideBytes) {
        Point(newRow, pixels, strideBytes);
        if (row != nullptr) std::memset(row, 0, strideBytes);
    }
    // Points the writer at a row that is already cleared.
    void Point(uint8_t* newRow, uint32_t pixels, uint32_t strideBytes) {
        row = newRow;
        capacity = pixels;
        bytes = strideBytes;
        position = 0;
    }
    // Keeps the row as it is and drops every further pixel.
    void Park() { capacity = position = bytes = 0; }

    // 0, or -1 when some pixels fell past the row's end.
    int PutRun(uint32_t length, int value) {
        const uint32_t room = position < capacity ? capacity - position : 0;
        const uint32_t kept = length < room ? length : room;
        if (value == 0 && kept > 0) SetBits(position, kept);
        position += kept;
        return kept == length ? 0 : -1;
    }

private:
    void SetBits(uint32_t start, uint32_t count) {
        uint8_t* p = row + start / 8;
        const uint32_t lead = start % 8;
        // Most runs fit one eight-byte word: set them with one OR.
        if (lead + count < 64 && start / 8 + 8 <= bytes) {
            const uint64_t mask = (~uint64_t{0} >> lead) & ~(~uint64_t{0} >> (lead + count));
            PutBe64(p, GetBe64(p) | mask);
            return;
        }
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

}  // namespace quillon
