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
#include "codec/Invariants.h"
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
        if constexpr (kCheckInvariants) QUILLON_INVARIANT(list_->Consistent());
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

// Stores a finished run: at `next` while a deferred list has room, else
// through `out`. Where the line's next run goes.
template <bool kDeferred>
[[gnu::always_inline]] inline uint32_t* StoreRun(LineRuns<kDeferred>& out, uint32_t* next, uint32_t* end, uint32_t run,
                                                 int colour) {
    if (kDeferred && next < end) {
        *next = run;
        return next + 1;
    }
    return out.Put(next, run, colour);
}

// Uncompressed mode inside a line.
//
// A line decoder stands at a0 inside an open run: its colour, and the
// `pending` pixels of it that no stored run holds yet, so that the stored
// runs add up to a0 - pending. A stretch gives that run its pixels while
// they have its colour; a pixel of the other colour closes it (stored
// even when empty) and opens the next. So the runs still alternate from
// white, pixels of one colour in a row make one run, and a run is empty
// only where the codes give it no pixel: the first white run of a line
// that starts black, or a run the codes close where it opened, which a
// coder that follows T.4 does not write (the pixel at a0 has a0's colour).
//
// The exit code's tag is the colour of the run after the stretch: another
// colour closes the open run as a pixel of it would; the same colour keeps
// it open, and the pixels coded after the stretch join it. A stretch that
// ends at the width closes the line's last run, tag or not, since no code
// after it can. Pixels past the width end the line as bad, as do an EOL
// and the end of the data inside the stretch.
template <class State, class Runs>
struct Stretch {
    State bits;
    Runs runs;
    int64_t a0;
    int64_t pending;
    int colour;
    int result;  // 0, or kLineOutOfData, kLineUnexpectedEol, kStretchPastWidth
};

inline constexpr int kStretchPastWidth = -20;

// Reads a stretch from its first code word after the extension code to
// its exit code and tag. The state comes and goes by value, so that the
// line decoders keep theirs in registers; `Runs::Store(run, colour)` takes
// each run the stretch closes. This and the other functions for what
// follows an extension code are defined in StretchDecoders.h and built in
// a translation unit of their own (FaxStretches.cpp): their copies of the
// line loops would otherwise use up the compiler's inlining budget that
// the loops every ordinary line runs are built with.
template <class Codes, class Runs>
[[gnu::noinline]] Stretch<typename Codes::State, Runs> ReadStretch(FaxDecoder& d, int64_t width,
                                                                   Stretch<typename Codes::State, Runs> s);

// Runs drawn into a row as they close, for ReadStretch.
struct DrawnRuns {
    RowWriter row;
    int sense;
    void Store(uint32_t run, int colour) { row.PutRun(run, colour ^ sense); }
};

// A horizontal-mode run: make-up codes followed by one terminating code of
// the same colour. Any failure is the run's result; uncompressed mode has
// no place here.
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

// The line decoders' loops stop at an extension code that enters
// uncompressed mode, with the code taken; what follows goes on in a
// function of its own (RunsAfterExtension, ModesAfterExtension), so that
// the loops, which every ordinary line runs, stay as they were without
// the mode.
inline constexpr int kAtExtension = -21;

// The run codes of a 1D (MH) line from where it stands to its end (the
// line's result) or to the 1D extension code (kAtExtension). The
// extension code may come in place of any run code; the pixels of make-up
// codes before it are the open run's. `pending` is the open run's pixels
// that no stored run holds, and `total` what the stored runs add up to.
template <class Codes, bool kDeferred>
[[gnu::always_inline]] inline int OneDimensionalRuns(FaxDecoder& d, typename Codes::State& bits,
                                                     LineRuns<kDeferred>& out, uint32_t*& next, uint32_t* end,
                                                     int64_t& total, int64_t& pending, int& colour) {
    const int32_t width = d.width;
    for (;;) {
        const int code = Codes::Run(d, bits, colour);
        if (code < 0) {
            if (code == kLineOutOfData) return total == width ? kLineEndOfData : kLineOutOfData;
            if (code == kLineInvalidCode) return kLineInvalidCode;
            return code == kCodeUncompressed ? kAtExtension : ClampCount(total);
        }
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        next = StoreRun(out, next, end, ClampRun(run), colour);
        total += run;
        pending = 0;
        colour ^= 1;
    }
}

// Where a 1D line decoder stands, for the hand-over to a stretch.
template <class State>
struct OneDimensionalPlace {
    State bits;
    uint32_t* next;
    int64_t total;
    int64_t pending;
    int colour;
    int result;
};

// From a 1D extension code on: the stretch, then the run codes after it,
// and so on, to the line's result.
template <class Codes, bool kDeferred>
[[gnu::noinline]] OneDimensionalPlace<typename Codes::State> RunsAfterExtension(
    FaxDecoder& d, LineRuns<kDeferred>& out, uint32_t* end, OneDimensionalPlace<typename Codes::State> p);

// One EOL-terminated 1D (MH) line.
template <class Codes, bool kDeferred>
[[gnu::always_inline]] inline int MhLine(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer,
                                         RunList* current) {
    LineRuns<kDeferred> out(writer, current, d.pixelSense);
    uint32_t* const items = out.items();
    uint32_t* next = items + out.first();
    uint32_t* const end = items + out.capacity();
    int colour = kWhite;
    int64_t pending = 0;
    int64_t total = 0;
    int result = OneDimensionalRuns<Codes, kDeferred>(d, bits, out, next, end, total, pending, colour);
    if (result == kAtExtension) {
        using Place = OneDimensionalPlace<typename Codes::State>;
        const Place p = RunsAfterExtension<Codes, kDeferred>(d, out, end, Place{bits, next, total, pending, colour, 0});
        bits = p.bits;
        next = p.next;
        total = p.total;
        result = p.result;
    }
    out.Finish(next, total);
    return result;
}

// The mode codes of an MR (Group 3 2D) line, or with `kG4` an MMR line,
// from where it stands to its end (the line's result) or to the 2D
// extension code (kAtExtension). The two differ only in how a line ends:
// MR lines end at their EOL; MMR lines end as soon as a0 reaches the
// width, and an EOL inside them is an error. The pixels coded so far (the
// runs' sum) are always a0 less the open run's pixels that no run holds
// yet (`pending`: what pass modes skipped, and pixels of an uncompressed
// stretch).
template <class Codes, class Cursor, bool kDeferred, bool kG4>
[[gnu::always_inline]] inline int TwoDimensionalModes(FaxDecoder& d, typename Codes::State& bits,
                                                      LineRuns<kDeferred>& out, uint32_t*& next, uint32_t* end,
                                                      Cursor& ref, int64_t& a0, int64_t& pending, int& colour) {
    const int32_t width = d.width;
    int result;

    // Ends a run at a0 + distance: false for a change before a0, which
    // happens only in damaged data and drops the line.
    // Version 14 of clang-format reads the "->" as an operator.
    // clang-format off
    auto emit = [&](int64_t distance) __attribute__((always_inline)) -> bool {
        const int64_t run = pending + distance;
        if (run < 0) return false;
        next = StoreRun(out, next, end, ClampRun(run), colour);
        a0 += distance;
        pending = 0;
        colour ^= 1;
        return true;
    };
    // clang-format on

    for (;;) {
        const int mode = Codes::Mode(d, bits);
        if (static_cast<unsigned>(mode) > t4::kModePass) {
            if (mode == kLineOutOfData) {
                result = a0 - pending == width ? kLineEndOfData : kLineOutOfData;
            } else if (mode == kLineUnexpectedEol) {
                result = kG4 ? kLineUnexpectedEol : ClampCount(a0 - pending);
            } else {
                result = mode == t4::kModeUncompressed && d.uncompressedMode ? kAtExtension : kLineInvalidCode;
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
            QUILLON_INVARIANT(ref.StandsAfter(a0, colour));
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
            QUILLON_INVARIANT(ref.StandsAfter(a0, colour));
        } else {
            const int64_t b2 = ref.PassTarget();
            if (b2 < a0) {
                result = kLineInvalidCode;
                break;
            }
            pending += b2 - a0;
            a0 = b2;
            ref.AfterPass(b2, colour);
            QUILLON_INVARIANT(ref.StandsAfter(a0, colour));
            continue;
        }
        if (kG4 && a0 >= width) {
            result = ClampCount(a0 - pending);
            break;
        }
    }
    // The 1D extension in a horizontal mode's runs has no place there.
    return result == kCodeUncompressed ? kLineInvalidCode : result;
}

// Where a 2D line decoder stands, for the hand-over to a stretch. The
// cursor goes as its position, so that the line decoder's own never has
// its fields copied whole and can keep them in registers.
template <class State>
struct TwoDimensionalPlace {
    State bits;
    CursorPosition at;
    uint32_t* next;
    int64_t a0;
    int64_t pending;
    int colour;
    int result;
};

// From a 2D extension code on: the stretch, then the mode codes after it,
// and so on, to the line's result.
template <class Codes, class Cursor, bool kDeferred, bool kG4>
[[gnu::noinline]] TwoDimensionalPlace<typename Codes::State> ModesAfterExtension(
    FaxDecoder& d, LineRuns<kDeferred>& out, uint32_t* end, const RunList& reference,
    TwoDimensionalPlace<typename Codes::State> p);

// One MR line, or with `kG4` one MMR line.
template <class Codes, class Cursor, bool kDeferred, bool kG4>
[[gnu::always_inline]] inline int TwoDimensionalLine(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer,
                                                     RunList& current, RunList& reference, int64_t& totalOut) {
    LineRuns<kDeferred> out(writer, &current, d.pixelSense);
    uint32_t* const items = out.items();
    uint32_t* next = items + out.first();
    uint32_t* const end = items + out.capacity();
    Cursor ref(reference, d.width);
    int64_t a0 = 0;
    int64_t pending = 0;
    int colour = kWhite;
    int result = TwoDimensionalModes<Codes, Cursor, kDeferred, kG4>(d, bits, out, next, end, ref, a0, pending, colour);
    if (result == kAtExtension) {
        using Place = TwoDimensionalPlace<typename Codes::State>;
        const Place p = ModesAfterExtension<Codes, Cursor, kDeferred, kG4>(
            d, out, end, reference, Place{bits, ref.Position(), next, a0, pending, colour, 0});
        bits = p.bits;
        ref.MoveTo(p.at);
        next = p.next;
        a0 = p.a0;
        pending = p.pending;
        result = p.result;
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
