// The fast 2D line decoder: an MMR (Group 4) or MR (Group 3 2D) line coded
// against a regular reference line, both held as change lists.
//
// It decodes only the lines that end well: every run not negative, no
// change past the width, no more runs than a run list holds, and the line
// ending as it should (G4: a0 reaching the width; MR: its EOL, with the
// runs adding up to the width). For anything else it gives up (an
// extension code into uncompressed mode too: the tables hold none), and
// the caller decodes the line again from its start with the run-list
// decoder, which knows what every other case comes to. On the lines it decodes it
// reads the same codes, and leaves the same changes, as the run-list
// decoder with PairCursor leaves runs. Internal to the codec.
#pragma once

#include <cstdint>
#include <string_view>

#include "codec/ChangeList.h"
#include "codec/CodeReaders.h"
#include "codec/CodeTables.h"
#include "codec/FaxDecoder.h"
#include "codec/LineDecoders.h"

namespace quillon::lines {

// What the change-list decoder did with a 2D line. It takes only lines
// that end well; on any other it gives up, with nothing taken, and the
// caller decodes the line again from its start with the run-list decoder,
// which knows what every other case comes to. It never fails a line
// itself: what is wrong with one is the run-list decoder's to say. In the
// checked builds every line it takes is decoded again by the reference
// (FastLineChecks.h). The 1D change-list decoder and the white-line
// shortcut below keep the same contract with a bool: given this type,
// GCC built the Group 3 1D page loop differently, and that loop's blank
// pages lose several per cent to such changes.
enum class LineOutcome : bool { GaveUp = false, Decoded = true };

// A horizontal-mode run as ReadHorizontalRun reads it; negative for
// anything the tables cannot read alone.
template <class Codes>
[[gnu::always_inline]] inline int64_t HorizontalRunWithoutTree(typename Codes::State& bits, int colour) {
    int64_t length = 0;
    for (;;) {
        const int code = Codes::RunWithoutTree(bits, colour);
        if (code < 0) return -1;
        length += code;
        if (code <= 63) return length;
    }
}

// Decoded: the line is in `current`, with `bits` moved past it and a flip
// in `edgeMap` (cleared) at each of its changes. GaveUp: `bits` are as
// they were, and the caller decodes the line again. The decoder's own reader is not used. Not inlined: the line loop
// wants every register, and the work of one line dwarfs a call.
template <class Codes, bool kG4>
[[gnu::noinline]] LineOutcome ChangeLine(typename Codes::State& state, const ChangeList& reference, ChangeList& current,
                                         int32_t lineWidth, EdgeMap& edgeMap) {
    typename Codes::State bits = state;
    // The row's edges are marked as the changes come, where the decoder
    // mostly waits on its loads, rather than in a pass of their own; a
    // change comes every few codes, so each flip finds the one before it
    // stored.
    EdgeMap& edges = edgeMap;
    const int64_t width = lineWidth;
    uint32_t* const at = current.at.data();
    const uint32_t lastRun = current.capacity;
    ChangeCursor ref(reference, lineWidth);
    uint32_t runs = 0;  // so far; the colour at a0 is their parity
    int64_t a0 = 0;
    int64_t last = 0;  // where the last run ended: a0 less what pass modes skipped

    // Ends a run at `a1`; false where the run-list decoder would see
    // something other than a good line: a negative run (a1 before the last
    // end), a change past the width, more runs than a run list holds.
    // Version 14 of clang-format reads the "->" as an operator.
    // clang-format off
    auto emit = [&](int64_t a1) __attribute__((always_inline)) -> bool {
        if (static_cast<uint64_t>(a1 - last) > static_cast<uint64_t>(width - last) || runs == lastRun) return false;
        at[++runs] = static_cast<uint32_t>(a1);
        edges.Flip(static_cast<uint64_t>(a1));
        last = a0 = a1;
        return true;
    };
    // clang-format on

    for (;;) {
        const int step = Codes::ModeStepWithoutTree(bits);
        if (step & 16) {
            const int k = static_cast<int8_t>(step >> 8);
            const int64_t a1 = ref.b1() + k;
            if (!emit(a1)) return LineOutcome::GaveUp;
            ref.Vertical(k, a1, static_cast<int>(runs & 1));
        } else if (step >> 8 == t4::kModeHorizontal) {
            const int colour = static_cast<int>(runs & 1);
            const int64_t first = HorizontalRunWithoutTree<Codes>(bits, colour);
            if (first < 0 || !emit(a0 + first)) return LineOutcome::GaveUp;
            const int64_t second = HorizontalRunWithoutTree<Codes>(bits, colour ^ 1);
            if (second < 0 || !emit(a0 + second)) return LineOutcome::GaveUp;
            ref.AfterHorizontal(a0);
        } else if (step >> 8 == t4::kModePass) {
            const int64_t b2 = ref.PassTarget();
            if (b2 < a0) return LineOutcome::GaveUp;
            a0 = b2;
            ref.AfterPass(b2);
            continue;
        } else {
            // What the step table does not know: an MR line's EOL ends it,
            // good when its runs reach the width; the rest is not for us.
            if (kG4 || step != 0 || last != width) return LineOutcome::GaveUp;
            if (Codes::ModeWithoutTree(bits) != kLineUnexpectedEol) return LineOutcome::GaveUp;
            break;
        }
        if (kG4 && a0 >= width) break;
    }
    at[0] = 0;
    current.count = runs;
    if constexpr (kCheckInvariants) QUILLON_INVARIANT(current.InOrder(lineWidth) && at[runs] == width);
    state = bits;
    return LineOutcome::Decoded;
}

// A 1D line as a change list, with the same bail-out rule (true for
// Decoded, false for GaveUp): true only for a line that ends well, with a flip in `edgeMap` (cleared) at each
// change. An EOL-terminated line (Group 3) is good when its runs end at
// the width as its EOL comes, as MhLine and the Group 3 1D loop find a
// whole line; with `kEndsAtWidth` (Modified Huffman rows without EOLs) the
// line ends as soon as a terminating code brings it to the width, and an
// EOL is left to the caller.
template <class Codes, bool kEndsAtWidth>
[[gnu::noinline]] bool OneDimensionalChangeLine(typename Codes::State& state, ChangeList& current, int32_t lineWidth,
                                                EdgeMap& edgeMap) {
    typename Codes::State bits = state;
    EdgeMap& edges = edgeMap;
    const int64_t width = lineWidth;
    uint32_t* const at = current.at.data();
    const uint32_t lastRun = current.capacity;
    uint32_t runs = 0;
    int64_t a0 = 0;
    int64_t pending = 0;  // make-up codes of the run being read

    // 1 after a run of `kColour`, 0 at a good end, -1 for the caller to
    // decode the line again. Colours alternate, so the loop reads a white
    // and a black run in turn with no test of which it is at.
    // Version 14 of clang-format reads the "->" as an operator.
    // clang-format off
    auto run = [&]<int kColour>() __attribute__((always_inline)) -> int {
        for (;;) {
            const int code = kEndsAtWidth ? Codes::template RunWithoutTree<kColour>(bits)
                                          : Codes::template RunOrEolWithoutTree<kColour>(bits);
            if (code < 0) return !kEndsAtWidth && code == kLineUnexpectedEol && a0 == width ? 0 : -1;
            if (code > 63) {
                pending += code;
                continue;
            }
            const int64_t a1 = a0 + pending + code;
            if (a1 > width || runs == lastRun) return -1;
            at[++runs] = static_cast<uint32_t>(a1);
            edges.Flip(static_cast<uint64_t>(a1));
            a0 = a1;
            pending = 0;
            return kEndsAtWidth && a1 == width ? 0 : 1;
        }
    };
    // clang-format on
    int step;
    for (;;) {
        step = run.template operator()<kWhite>();
        if (step <= 0) break;
        step = run.template operator()<kBlack>();
        if (step <= 0) break;
    }
    if (step < 0) return false;
    at[0] = 0;
    current.count = runs;
    if constexpr (kCheckInvariants) QUILLON_INVARIANT(current.InOrder(lineWidth) && at[runs] == width);
    state = bits;
    return true;
}

// The codes of a white 1D line across the page: its make-up code and its
// terminating code, in the tables' bit order. A length of 0 where the line
// takes more than one make-up code (wider than 2623 pixels).
struct WhiteLineCode {
    uint32_t bits = 0;
    uint32_t length = 0;
};

inline WhiteLineCode WhiteLineCodeFor(int32_t width, bool lsbFirst) {
    const int32_t makeUp = width - width % 64;
    if (width <= 0 || makeUp > 2560) return {};
    std::string_view text = t4::kWhiteTerminating[width % 64].bits;
    std::string_view makeUpText;
    for (const t4::RunCode& code : t4::kWhiteMakeUp) {
        if (code.run == makeUp) makeUpText = code.bits;
    }
    for (const t4::RunCode& code : t4::kExtendedMakeUp) {
        if (code.run == makeUp) makeUpText = code.bits;
    }
    uint32_t bits = 0;
    uint32_t length = 0;
    for (std::string_view part : {makeUpText, text}) {
        for (char c : part) {
            const uint32_t bit = c == '1' ? 1u : 0u;
            bits = lsbFirst ? bits | bit << length : bits << 1 | bit;
            ++length;
        }
    }
    return {bits, length};
}

// Takes a white line across the page, as the 1D line decoders would read
// it, when it comes next; with `kEndsAtWidth` false only when its EOL
// follows, and then that too. false, with nothing taken, for anything
// else: a shortcut ahead of the change-list decoders, not one of them.
template <class Codes, bool kEndsAtWidth>
[[gnu::always_inline]] inline bool TakeWhiteLine(typename Codes::State& state, const WhiteLineCode& white) {
    if (white.length == 0) return false;
    typename Codes::State bits = state;
    if (!Codes::TakeCode(bits, white.bits, white.length)) return false;
    if (!kEndsAtWidth && Codes::template RunOrEolWithoutTree<kBlack>(bits) != kLineUnexpectedEol) return false;
    state = bits;
    return true;
}

}  // namespace quillon::lines
