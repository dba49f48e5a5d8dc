// The line decoders, as templates over the code reader (TreeCodes or
// TableCodes), the reference cursor (StepCursor or PairCursor) and the way
// rows are drawn (run by run, or from the run list when the line is done).
//
// Each line decoder is built twice. The reference build reads codes with
// the trees, walks the reference line a change at a time and draws every
// run as it comes. The fast build reads codes from the lookup tables, takes
// two reference changes at a time where the reference line allows it, and
// draws the row from the run list once the line is done. The two give the
// same results, runs, rows and reader state (tests/codec/TableDecoderTest
// and fuzz/TableDecoderFuzzer hold them to it).
//
// The decoders take the code reader's state by reference and leave it
// where the line ended; the caller loads it from the decoder before and
// stores it back after, so that page decoders can keep it across lines.
// Internal to the codec.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "codec/CodeReaders.h"
#include "codec/FaxDecoder.h"
#include "codec/ReferenceCursors.h"

namespace quillon::lines {

// Runs and positions are kept in 64 bits while a line is decoded, since
// damaged data may chain make-up codes without end; what leaves a line
// decoder is clamped to 32 bits.
inline int ClampCount(int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); }
inline uint32_t ClampRun(int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, INT_MAX)); }

inline constexpr int kVerticalOffset[7] = {0, 1, 2, 3, -1, -2, -3};


// Where the runs of the line being decoded go: into the run list, and into
// the row. A line decoder keeps the list's size in a local and stores runs
// itself while the list has room (`items`, `capacity`); this handles the
// rest. Drawn as they come (kDeferred false), every run goes to the row at
// once. Deferred, the row is drawn from the list when the line is done;
// should the list fill up (only damaged data has more runs than pixels),
// what it holds is drawn then and later runs as they come. Either way the
// row ends as drawing each run in turn would leave it.
template <bool kDeferred>
class LineRuns {
public:
    LineRuns(RowWriter& writer, RunList* list, int pixelSense)
        : writer_(writer), list_(list), sense_(pixelSense), first_(list != nullptr ? list->size : 0),
          sumBefore_(list != nullptr ? list->sum : 0) {}

    uint32_t* items() const { return list_ != nullptr ? list_->items.data() : nullptr; }
    uint32_t capacity() const { return list_ != nullptr ? list_->capacity : 0; }
    uint32_t first() const { return first_; }

    // Stores a run the line decoder could not store itself at `next`;
    // where the line's next run goes after it.
    uint32_t* Put(uint32_t* next, uint32_t run, int colour) {
        if (list_ != nullptr && next < list_->items.data() + list_->capacity) {
            *next++ = run;
            if constexpr (!kDeferred) writer_.PutRun(run, colour ^ sense_);
            return next;
        }
        Overflow(SizeAt(next), run, colour);
        return next;
    }
    [[gnu::noinline]] void Overflow(uint32_t size, uint32_t run, int colour) {
        if (kDeferred && !drawn_) {
            Draw(size);
            drawn_ = true;
        }
        overflowed_ = true;
        writer_.PutRun(run, colour ^ sense_);
    }

    // `total` is what the line's runs add up to, unclamped.
    void Finish(uint32_t* next, int64_t total) {
        if (list_ == nullptr) return;
        const uint32_t size = SizeAt(next);
        list_->size = size;
        // Each stored run is its own length clamped to 32 bits, so the
        // total is their sum whenever nothing was clamped or dropped.
        if (!overflowed_ && total <= INT_MAX) {
            list_->sum = sumBefore_ + static_cast<uint64_t>(total);
        } else {
            uint64_t sum = sumBefore_;
            for (uint32_t i = first_; i < size; ++i) sum += list_->items[i];
            list_->sum = sum;
        }
        if (kDeferred && !drawn_) Draw(size);
    }

private:
    uint32_t SizeAt(const uint32_t* next) const {
        return list_ != nullptr ? static_cast<uint32_t>(next - list_->items.data()) : 0;
    }
    void Draw(uint32_t size) {
        if (size > first_) writer_.PutRuns(list_->items.data() + first_, size - first_, sense_);
    }

    RowWriter& writer_;
    RunList* list_;
    int sense_;
    uint32_t first_;
    uint64_t sumBefore_;
    bool drawn_ = false;
    bool overflowed_ = false;
};

// A horizontal-mode run: make-up codes followed by one terminating code of
// the same colour. Any failure is the run's result.
template <class Codes>
[[gnu::always_inline]] inline int ReadHorizontalRun(FaxDecoder& d, typename Codes::State& bits, int colour) {
    int64_t length = 0;
    for (;;) {
        const int code = Codes::Run(d, bits, colour);
        if (code < 0) return code;
        length += code;
        if (code <= 63) return ClampCount(length);
    }
}

// One EOL-terminated 1D (MH) line.
template <class Codes, bool kDeferred>
[[gnu::always_inline]] inline int MhLine(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer,
                                         RunList* current) {
    LineRuns<kDeferred> out(writer, current, d.pixelSense);
    uint32_t* const items = out.items();
    uint32_t* next = items + out.first();
    uint32_t* const end = items + out.capacity();
    const int32_t width = d.width;
    int colour = kWhite;
    int64_t pending = 0;
    int64_t total = 0;
    int result;
    for (;;) {
        const int code = Codes::Run(d, bits, colour);
        if (code < 0) {
            if (code == kLineOutOfData) {
                result = total == width ? kLineEndOfData : kLineOutOfData;
            } else {
                result = code == kLineInvalidCode ? kLineInvalidCode : ClampCount(total);
            }
            break;
        }
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        if (kDeferred && next < end) {
            *next++ = ClampRun(run);
        } else {
            next = out.Put(next, ClampRun(run), colour);
        }
        total += run;
        pending = 0;
        colour ^= 1;
    }
    out.Finish(next, total);
    return result;
}

// One MR (Group 3 2D) line, or with `kG4` one MMR line. The two differ only
// in how a line ends: MR lines end at their EOL; MMR lines end as soon as
// a0 reaches the width, and an EOL inside them is an error. The pixels
// coded so far (the runs' sum) are always a0 less what pass modes have
// skipped without a run yet.
template <class Codes, class Cursor, bool kDeferred, bool kG4>
[[gnu::always_inline]] inline int TwoDimensionalLine(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer,
                                                     RunList& current, RunList& reference, int64_t& totalOut) {
    LineRuns<kDeferred> out(writer, &current, d.pixelSense);
    uint32_t* const items = out.items();
    uint32_t* next = items + out.first();
    uint32_t* const end = items + out.capacity();
    const int32_t width = d.width;
    Cursor ref(reference, width);
    int64_t a0 = 0;
    int64_t pending = 0;
    int colour = kWhite;
    int result;

    // Ends a run at a0 + distance: false for a change before a0, which
    // happens only in damaged data and drops the line.
    auto emit = [&](int64_t distance) __attribute__((always_inline)) -> bool {
        const int64_t run = pending + distance;
        if (run < 0) return false;
        if (kDeferred && next < end) {
            *next++ = ClampRun(run);
        } else {
            next = out.Put(next, ClampRun(run), colour);
        }
        a0 += distance;
        pending = 0;
        colour ^= 1;
        return true;
    };

    for (;;) {
        const int mode = Codes::Mode(d, bits);
        if (static_cast<unsigned>(mode) > t4::kModePass) {
            if (mode == kLineOutOfData) {
                result = a0 - pending == width ? kLineEndOfData : kLineOutOfData;
            } else if (mode == kLineUnexpectedEol) {
                result = kG4 ? kLineUnexpectedEol : ClampCount(a0 - pending);
            } else {
                result = kLineInvalidCode;
            }
            break;
        }
        if (mode < t4::kModeHorizontal) {
            const int k = kVerticalOffset[mode];
            const int64_t a1 = ref.b1() + k;
            if (!emit(a1 - a0)) {
                result = kLineInvalidCode;
                break;
            }
            ref.Vertical(k, a1, colour);
        } else if (mode == t4::kModeHorizontal) {
            const int first = ReadHorizontalRun<Codes>(d, bits, colour);
            if (first < 0) {
                result = first;
                break;
            }
            emit(first);
            const int second = ReadHorizontalRun<Codes>(d, bits, colour);
            if (second < 0) {
                result = second;
                break;
            }
            emit(second);
            ref.AfterHorizontal(a0, colour);
        } else {
            const int64_t b2 = ref.PassTarget();
            if (b2 < a0) {
                result = kLineInvalidCode;
                break;
            }
            pending += b2 - a0;
            a0 = b2;
            ref.AfterPass(b2, colour);
            continue;
        }
        if (kG4 && a0 >= width) {
            result = ClampCount(a0 - pending);
            break;
        }
    }
    ref.Finish(reference);
    out.Finish(next, a0 - pending);
    totalOut = a0 - pending;
    return result;
}

// A 2D line with the cursor its reference line allows.
template <class Codes, bool kDeferred, bool kG4>
[[gnu::always_inline]] inline int TwoDimensionalLineOn(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer,
                                                       RunList& current, RunList& reference, int64_t& total) {
    if constexpr (Codes::kAccumulated) {
        if (IsRegularReference(reference, d.width)) {
            return TwoDimensionalLine<Codes, PairCursor, kDeferred, kG4>(d, bits, writer, current, reference, total);
        }
    }
    return TwoDimensionalLine<Codes, StepCursor, kDeferred, kG4>(d, bits, writer, current, reference, total);
}

// Calls `decode.template operator()<Codes, kDeferred>()` for the reference
// build, or the fast build in the decoder's bit order.
template <class Decode>
int WithBuild(const FaxDecoder& d, Decode&& decode) {
    if (d.referenceDecoding) return decode.template operator()<TreeCodes, false>();
    if (d.bitOrder == kMsbFirst) return decode.template operator()<TableCodes<false>, true>();
    return decode.template operator()<TableCodes<true>, true>();
}

}  // namespace quillon::lines
