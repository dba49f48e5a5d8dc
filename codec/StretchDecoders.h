// What follows an extension code that enters uncompressed mode, for the
// line decoders of LineDecoders.h: the stretch itself, and the rest of
// the line after it. Built in FaxStretches.cpp alone. Internal to the
// codec.
#pragma once

#include <cstdint>

#include "codec/LineDecoders.h"

namespace quillon::lines {

// As declared in LineDecoders.h.
template <class Codes, class Runs>
Stretch<typename Codes::State, Runs> ReadStretch(FaxDecoder& d, int64_t width, Stretch<typename Codes::State, Runs> s) {
    auto close = [&s] {
        s.runs.Store(ClampRun(s.pending), s.colour);
        s.pending = 0;
        s.colour ^= 1;
    };
    auto put = [&](int colour, int count) {
        if (s.a0 + count > width) return false;
        if (colour != s.colour) close();
        s.pending += count;
        s.a0 += count;
        return true;
    };
    for (;;) {
        const int code = Codes::Uncompressed(d, s.bits);
        if (code < 0) {
            s.result = code;
            return s;
        }
        const int whites = UncompressedWhites(code);
        if ((whites > 0 && !put(kWhite, whites)) || (UncompressedBlack(code) && !put(kBlack, 1))) {
            s.result = kStretchPastWidth;
            return s;
        }
        if (UncompressedExit(code)) {
            if (UncompressedTag(code) != s.colour || (s.a0 == width && s.pending > 0)) close();
            s.result = 0;
            return s;
        }
    }
}

// Where a line decoder's runs go, for ReadStretch.
template <bool kDeferred>
struct ListedRuns {
    LineRuns<kDeferred>* out;
    uint32_t* next;
    uint32_t* end;
    void Store(uint32_t run, int colour) { next = StoreRun(*out, next, end, run, colour); }
};

// A stretch in a line decoder that keeps its runs in `out`: 0 when the
// line goes on after it, else the line's result.
template <class Codes, bool kDeferred>
[[gnu::always_inline]] inline int LineStretch(FaxDecoder& d, typename Codes::State& bits, LineRuns<kDeferred>& out,
                                              uint32_t*& next, uint32_t* end, int64_t& a0, int64_t& pending,
                                              int& colour) {
    using Place = Stretch<typename Codes::State, ListedRuns<kDeferred>>;
    const Place s = ReadStretch<Codes>(d, d.width, Place{bits, {&out, next, end}, a0, pending, colour, 0});
    bits = s.bits;
    next = s.runs.next;
    a0 = s.a0;
    pending = s.pending;
    colour = s.colour;
    return s.result == kStretchPastWidth ? kLineInvalidCode : s.result;
}

// As declared in LineDecoders.h.
template <class Codes, bool kDeferred>
OneDimensionalPlace<typename Codes::State> RunsAfterExtension(FaxDecoder& d, LineRuns<kDeferred>& out, uint32_t* end,
                                                              OneDimensionalPlace<typename Codes::State> p) {
    for (;;) {
        int64_t a0 = p.total + p.pending;
        p.result = LineStretch<Codes, kDeferred>(d, p.bits, out, p.next, end, a0, p.pending, p.colour);
        p.total = a0 - p.pending;
        if (p.result != 0) return p;
        p.result = OneDimensionalRuns<Codes, kDeferred>(d, p.bits, out, p.next, end, p.total, p.pending, p.colour);
        if (p.result != kAtExtension) return p;
    }
}

// From a 2D extension code on: the stretch, then the mode codes after it,
// and so on, to the line's result. After a stretch, a0 is where it ended,
// with the colour its exit gave, as after a horizontal mode: the next mode
// codes from there, with b1 past a0; an MMR line whose stretch reaches the
// width ends there.
template <class Codes, class Cursor, bool kDeferred, bool kG4>
TwoDimensionalPlace<typename Codes::State> ModesAfterExtension(FaxDecoder& d, LineRuns<kDeferred>& out, uint32_t* end,
                                                               const RunList& reference,
                                                               TwoDimensionalPlace<typename Codes::State> p) {
    Cursor ref(reference, d.width);
    ref.MoveTo(p.at);
    for (;;) {
        p.result = LineStretch<Codes, kDeferred>(d, p.bits, out, p.next, end, p.a0, p.pending, p.colour);
        if (p.result != 0) break;
        ref.AfterUncompressed(p.a0, p.colour);
        if (kG4 && p.a0 >= d.width) {
            p.result = ClampCount(p.a0 - p.pending);
            break;
        }
        p.result = TwoDimensionalModes<Codes, Cursor, kDeferred, kG4>(d, p.bits, out, p.next, end, ref, p.a0, p.pending,
                                                                      p.colour);
        if (p.result != kAtExtension) break;
    }
    p.at = ref.Position();
    return p;
}

}  // namespace quillon::lines
