// Where a 2D line decoder stands on the reference line: b1, and the number
// of reference runs consumed to reach it (so b1 is the sum of the first
// `cursor` runs). b1 is the first change on the reference line after a0
// whose colour is opposite to a0's; by the run list's layout that is a
// change at an index of the parity other than the colour's.
//
// StepCursor moves one change at a time, backwards after a left vertical
// mode (and by one change after an uncompressed stretch that changed a0's
// colour) and forwards after every mode; it works on any reference line
// and is the reference. PairCursor moves straight to the change a mode
// needs, two changes (one of each colour) at a time; it holds only for
// regular reference lines (IsRegularReference), for which it gives the
// same b1 and cursor after every mode and every stretch.
//
// Both work on their own copy of the list's extent, so that they stay in
// registers while a line is decoded; Finish hands the position back.
#pragma once

#include <cstdint>

#include "codec/Invariants.h"
#include "codec/RunList.h"

namespace quillon {

struct CursorPosition {
    uint32_t cursor;
    int64_t b1;
};

// What both cursors promise after every mode: b1 past a0, at an index of
// the parity other than a0's colour (cursor % 2 != colour), or the line's
// end (the cursor past its last run, or b1 at the width).
inline bool BeyondA0(uint32_t cursor, int64_t b1, uint32_t size, int32_t width, int64_t a0, int colour) {
    if (cursor > size) return false;
    return cursor == size || b1 >= width || (b1 > a0 && static_cast<int>(cursor % 2) != colour);
}

class StepCursor {
public:
    StepCursor(const RunList& reference, int32_t width)
        : items_(reference.items.data()), size_(reference.size), width_(width) {
        // An empty reference (a 2D line before any good line) reads as one
        // white run across the page.
        if (size_ > 0) {
            b1_ = items_[0];
            cursor_ = 1;
        } else {
            b1_ = width;
        }
    }
    void Finish(RunList& reference) const { reference.cursor = cursor_; }
    // Where the cursor stands, to hand to another cursor on the same line.
    CursorPosition Position() const { return {cursor_, b1_}; }
    void MoveTo(CursorPosition p) {
        cursor_ = p.cursor;
        b1_ = p.b1;
    }
    int64_t b1() const { return b1_; }
    // After a mode that left a0 with `colour`: b1 lies past a0 at a change
    // of the other colour, unless the reference line has run out.
    bool StandsAfter(int64_t a0, int colour) const { return BeyondA0(cursor_, b1_, size_, width_, a0, colour); }

    // After a vertical mode to a1 (`colour` is the colour after it).
    void Vertical(int k, int64_t a1, int colour) {
        if (k < 0) MoveBackTo(a1);
        Advance(a1, colour);
    }
    // b2 for a pass mode: the change after b1.
    int64_t PassTarget() {
        if (cursor_ < size_) return b1_ + items_[cursor_++];
        b1_ = width_;
        return width_;
    }
    void AfterPass(int64_t b2, int colour) {
        b1_ = b2;
        Advance(b2, colour);
    }
    void AfterHorizontal(int64_t a0, int colour) { Advance(a0, colour); }
    // After an uncompressed stretch that left a0 with `colour`. The stretch
    // moved a0 on from where b1 was found, and may have changed its colour:
    // then the change before b1 has the colour b1 needs, and it is b1 when
    // it lies past a0 (the one before that lay at or before the old a0).
    void AfterUncompressed(int64_t a0, int colour) {
        if (cursor_ > 0 && static_cast<int>(cursor_ % 2) == colour && b1_ - items_[cursor_ - 1] > a0) {
            b1_ -= items_[--cursor_];
            return;
        }
        Advance(a0, colour);
    }

private:
    // Makes b1 the first change after a0 whose colour differs from `colour`.
    void Advance(int64_t a0, int colour) {
        while (b1_ < width_ && b1_ <= a0 && cursor_ < size_) b1_ += items_[cursor_++];
        if (cursor_ < size_ && static_cast<int>(cursor_ % 2) == colour) b1_ += items_[cursor_++];
    }

    // After a left vertical mode a1 may lie before b1's predecessor; step
    // back so that Advance can find the change that follows a1.
    void MoveBackTo(int64_t a1) {
        if (a1 < 0) {
            cursor_ = 0;
            b1_ = 0;
            return;
        }
        while (b1_ > a1) {
            if (cursor_ > 0) {
                --cursor_;
                b1_ -= items_[cursor_];
            } else {
                b1_ = 0;
            }
        }
    }

    const uint32_t* items_;
    uint32_t size_;
    int32_t width_;
    uint32_t cursor_ = 0;
    int64_t b1_ = 0;
};

// A reference line whose runs add up to the width and whose last run is
// not empty: no change before the last lies at or past the width, which is
// what lets PairCursor take two changes at a time.
inline bool IsRegularReference(const RunList& reference, int32_t width) {
    return reference.size > 0 && reference.sum == static_cast<uint64_t>(width) &&
           reference.items[reference.size - 1] > 0;
}

// For regular reference lines. With S(j) the sum of the first j runs, every
// mode leaves the cursor at the first index of the wanted parity whose S
// lies past a0 (or at the line's end, where S is the width); the changes of
// one parity are reached from each other by adding two runs.
class PairCursor {
public:
    PairCursor(const RunList& reference, int32_t width)
        : items_(reference.items.data()), size_(reference.size), width_(width), b1_(items_[0]) {
        QUILLON_INVARIANT(IsRegularReference(reference, width));
    }
    void Finish(RunList& reference) const { reference.cursor = cursor_; }
    // Where the cursor stands, to hand to another cursor on the same line.
    CursorPosition Position() const { return {cursor_, b1_}; }
    void MoveTo(CursorPosition p) {
        cursor_ = p.cursor;
        b1_ = p.b1;
    }
    [[gnu::always_inline]] int64_t b1() const { return b1_; }
    // As StepCursor::StandsAfter.
    bool StandsAfter(int64_t a0, int colour) const { return BeyondA0(cursor_, b1_, size_, width_, a0, colour); }

    // `colour` is the colour after the mode. Inside the line the cursor is
    // always at an index of the parity the colour before the mode wants, so
    // both changes next to b1 have the parity wanted now: the one after b1
    // is the answer unless a left mode ended before the one before b1. The
    // choice is made without a jump, since the modes come in no order a
    // branch predictor could learn; only the rare cases that need more than
    // one step go on to the loops.
    [[gnu::always_inline]] void Vertical(int k, int64_t a1, int colour) {
        if (cursor_ - 1 < size_ - 1) {
            const int64_t after = b1_ + items_[cursor_];
            const int64_t before = b1_ - items_[cursor_ - 1];
            const bool back = k < 0 && before > a1;
            const int64_t s = back ? before : after;
            const uint32_t j = back ? cursor_ - 1 : cursor_ + 1;
            if (s > a1 && !(back && j >= 2 && s - items_[j - 1] - items_[j - 2] > a1)) {
                cursor_ = j;
                b1_ = s;
                return;
            }
        }
        VerticalSteps(k, a1, colour);
    }

private:
    void VerticalSteps(int k, int64_t a1, int colour) {
        if (k >= 0) {
            // b1 <= a1: the wanted parity starts at the change after b1.
            if (cursor_ < size_) Forward(cursor_ + 1, b1_ + items_[cursor_], a1);
            return;
        }
        // Left of b1: start from the nearest change of the wanted parity
        // at or before b1, and step back while the one before it still
        // lies past a1.
        const uint32_t wanted = static_cast<uint32_t>(colour + 1) & 1;
        uint32_t j = cursor_;
        int64_t s = b1_;
        if ((j & 1) != wanted) {
            if (j == 0) {
                Forward(1, items_[0], a1);
                return;
            }
            --j;
            s -= items_[j];
        }
        while (j >= 2 && s - items_[j - 1] - items_[j - 2] > a1) {
            s -= int64_t{items_[j - 1]} + items_[j - 2];
            j -= 2;
        }
        if (s > a1) {
            cursor_ = j;
            b1_ = s;
            return;
        }
        Forward(j, s, a1);
    }

public:
    [[gnu::always_inline]] int64_t PassTarget() {
        if (cursor_ < size_) return b1_ + items_[cursor_++];
        b1_ = width_;
        return width_;
    }
    [[gnu::always_inline]] void AfterPass(int64_t b2, int) {
        b1_ = b2;
        if (cursor_ < size_) Forward(cursor_ + 1, b2 + items_[cursor_], b2);
    }
    [[gnu::always_inline]] void AfterHorizontal(int64_t a0, int) { Forward(cursor_, b1_, a0); }
    // As StepCursor::AfterUncompressed: when the colour changed, the change
    // before b1, or else the first of that parity past a0 from the change
    // after b1.
    void AfterUncompressed(int64_t a0, int colour) {
        if (static_cast<int>(cursor_ % 2) != colour) {
            Forward(cursor_, b1_, a0);
            return;
        }
        if (cursor_ > 0 && b1_ - items_[cursor_ - 1] > a0) {
            b1_ -= items_[--cursor_];
            return;
        }
        if (cursor_ < size_) Forward(cursor_ + 1, b1_ + items_[cursor_], a0);
    }

private:
    // From index j of the wanted parity with S(j) = s, every earlier index
    // of that parity having S <= a.
    void Forward(uint32_t j, int64_t s, int64_t a) {
        while (s <= a && j < size_) {
            if (j + 2 > size_) {
                j = size_;
                s = width_;
                break;
            }
            s += int64_t{items_[j]} + items_[j + 1];
            j += 2;
        }
        cursor_ = j;
        b1_ = s;
    }

    const uint32_t* items_;
    uint32_t size_;
    int32_t width_;
    uint32_t cursor_ = 1;
    int64_t b1_;
};

}  // namespace quillon
