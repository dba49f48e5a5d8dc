// A coded line held by where its runs end, the form the fast 2D line
// decoder works in: b1 and b2 are then single loads, not sums of runs.
//
// at[0] is 0 and at[i] is the sum of the first i runs, so run i covers
// [at[i], at[i+1]) and at[count] is the width. Only regular lines are held
// this way (IsRegularReference: the runs add up to the width and the last
// one is not empty); any other line stays a run list.
//
// ChangeCursor is PairCursor on this form: the same b1 and cursor after
// every mode, with at[j] where PairCursor adds up runs. Internal to the
// codec.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "codec/Invariants.h"
#include "codec/ReferenceCursors.h"
#include "codec/RunList.h"

namespace quillon {

struct ChangeList {
    std::vector<uint32_t> at;
    uint32_t count = 0;     // runs
    uint32_t capacity = 0;  // runs the list can hold: as a run list, width + 1

    // false when the memory cannot be had.
    bool Allocate(int32_t width) {
        try {
            at.assign(static_cast<size_t>(width) + 2, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity = static_cast<uint32_t>(width) + 1;
        count = 0;
        return true;
    }
    void SetAllWhite(uint32_t width) {
        at[0] = 0;
        at[1] = width;
        count = 1;
    }
    bool IsAllWhite(uint32_t width) const { return count == 1 && at[1] == width; }
    bool IsRegular(uint32_t width) const { return count > 0 && at[count] == width && at[count - 1] < width; }
    // Run ends from 0, in order, none past the width and no more runs
    // than room: what every list a decoder leaves holds. For checks.
    bool InOrder(uint32_t width) const {
        if (count > capacity || at[0] != 0 || at[count] > width) return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (at[i + 1] < at[i]) return false;
        }
        return true;
    }

    // Takes a regular run list; false, leaving this list as it was, for
    // any other.
    bool FromRuns(const RunList& runs, int32_t width) {
        if (!IsRegularReference(runs, width) || runs.size > capacity) return false;
        uint32_t sum = 0;
        at[0] = 0;
        for (uint32_t i = 0; i < runs.size; ++i) {
            sum += runs.items[i];
            at[i + 1] = sum;
        }
        count = runs.size;
        if constexpr (kCheckInvariants) QUILLON_INVARIANT(InOrder(sum) && IsRegular(static_cast<uint32_t>(width)));
        return true;
    }
    // Gives the same line as a run list, as the line decoders leave one.
    void ToRuns(RunList& runs) const {
        for (uint32_t i = 0; i < count; ++i) runs.items[i] = at[i + 1] - at[i];
        runs.size = count;
        runs.cursor = 0;
        runs.sum = at[count];
        if constexpr (kCheckInvariants) QUILLON_INVARIANT(runs.Consistent());
    }
};

class ChangeCursor {
public:
    explicit ChangeCursor(const ChangeList& reference, int32_t width)
        : at_(reference.at.data()), size_(reference.count), width_(width), b1_(at_[1]) {
        QUILLON_INVARIANT(reference.IsRegular(static_cast<uint32_t>(width)));
    }
    [[gnu::always_inline]] int64_t b1() const { return b1_; }

    // As PairCursor::Vertical.
    [[gnu::always_inline]] void Vertical(int k, int64_t a1, int colour) {
        if (cursor_ - 1 < size_ - 1) {
            const int64_t after = at_[cursor_ + 1];
            const int64_t before = at_[cursor_ - 1];
            const bool back = k < 0 && before > a1;
            const int64_t s = back ? before : after;
            const uint32_t j = back ? cursor_ - 1 : cursor_ + 1;
            if (s > a1 && !(back && j >= 2 && at_[j - 2] > a1)) {
                cursor_ = j;
                b1_ = s;
                QUILLON_INVARIANT(b1_ == at_[cursor_]);
                return;
            }
        }
        Set(VerticalSteps(Line(), {cursor_, b1_}, k, a1, colour));
    }
    [[gnu::always_inline]] int64_t PassTarget() {
        if (cursor_ < size_) return at_[++cursor_];
        b1_ = width_;
        return width_;
    }
    [[gnu::always_inline]] void AfterPass(int64_t b2) {
        b1_ = b2;
        if (cursor_ < size_) Set(Forward(Line(), cursor_ + 1, at_[cursor_ + 1], b2));
    }
    [[gnu::always_inline]] void AfterHorizontal(int64_t a0) { Set(Forward(Line(), cursor_, b1_, a0)); }

private:
    // The steps past the common case work on copies, so that the cursor
    // itself never has its address taken and stays in registers.
    struct Extent {
        const uint32_t* at;
        uint32_t size;
        int32_t width;
    };
    struct Place {
        uint32_t cursor;
        int64_t b1;
    };
    Extent Line() const { return {at_, size_, width_}; }
    // b1 is always the change the cursor counts to.
    [[gnu::always_inline]] void Set(Place p) {
        QUILLON_INVARIANT(p.cursor <= size_ && p.b1 == at_[p.cursor]);
        cursor_ = p.cursor;
        b1_ = p.b1;
    }

    [[gnu::noinline]] static Place VerticalSteps(Extent line, Place from, int k, int64_t a1, int colour) {
        if (k >= 0) {
            if (from.cursor < line.size) return Forward(line, from.cursor + 1, line.at[from.cursor + 1], a1);
            return from;
        }
        const uint32_t wanted = static_cast<uint32_t>(colour + 1) & 1;
        uint32_t j = from.cursor;
        int64_t s = from.b1;
        if ((j & 1) != wanted) {
            if (j == 0) return Forward(line, 1, line.at[1], a1);
            --j;
            s = line.at[j];
        }
        while (j >= 2 && line.at[j - 2] > a1) {
            j -= 2;
            s = line.at[j];
        }
        if (s > a1) return {j, s};
        return Forward(line, j, s, a1);
    }

    // From index j of the wanted parity with at[j] = s, every earlier index
    // of that parity lying at or before a.
    [[gnu::always_inline]] static Place Forward(Extent line, uint32_t j, int64_t s, int64_t a) {
        while (s <= a && j < line.size) {
            if (j + 2 > line.size) return {line.size, line.width};
            j += 2;
            s = line.at[j];
        }
        return {j, s};
    }

    const uint32_t* at_;
    uint32_t size_;
    int32_t width_;
    uint32_t cursor_ = 1;
    int64_t b1_;
};

}  // namespace quillon
