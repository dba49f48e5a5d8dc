// The checked builds' proof of the fast line decoders' contract: every
// line the change-list decoders and the white-line shortcut take on a
// Group 3 2D or Group 4 page is decoded again by the reference, the
// run-list decoder reading the code trees with the step cursor, from
// where the fast decoder began. Both must read to the same bit and leave
// the same runs; a line that differs stops the program there. The Group 3
// 1D page loop is left to the differential tests and fuzzer: even the
// empty FastLineStart there changed how GCC built it. In a release build
// these do nothing and cost nothing. Internal to the codec.
#pragma once

#include <cstdint>

#include "codec/ChangeList.h"
#include "codec/CodeReaders.h"
#include "codec/FaxDecoder.h"
#include "codec/Invariants.h"
#include "codec/LineDecoders.h"
#include "codec/RunList.h"

namespace quillon::lines {

// Where a fast decoder began a line: held in the checked builds only, so
// that the checks leave the release build's line loops as they are. The
// calls below are made under `if constexpr (kCheckInvariants)`.
template <class State>
struct FastLineStart {
#ifdef QUILLON_CHECK_INVARIANTS
    State bits;
    explicit FastLineStart(const State& at) : bits(at) {}
#else
    explicit FastLineStart(const State&) {}
#endif
};

// An EOL-terminated 1D line (a white line or a change list) that a fast
// decoder took from `before` to `after`, with the changes `at[0..count]`.
template <class Codes>
void CheckOneDimensionalLine(const FaxDecoder& d, const FastLineStart<typename Codes::State>& before,
                             const typename Codes::State& after, const uint32_t* at, uint32_t count);

// A 2D line (with `kG4` an MMR line, else an EOL-terminated MR line) that
// the change-list decoder took from `before` to `after` against
// `reference`, leaving `current`.
template <class Codes, bool kG4>
void CheckTwoDimensionalLine(const FaxDecoder& d, const FastLineStart<typename Codes::State>& before,
                             const typename Codes::State& after, const ChangeList& reference,
                             const ChangeList& current);

#ifdef QUILLON_CHECK_INVARIANTS
// The decoder as the tree would stand at `bits`.
template <class Codes>
FaxDecoder TreeAt(const FaxDecoder& d, const typename Codes::State& bits) {
    FaxDecoder tree = d;
    Codes::Store(tree, bits);
    tree.referenceDecoding = 1;
    return tree;
}

// The runs of `line` are the changes `at[0..count]` give.
inline bool SameRuns(const RunList& line, const uint32_t* at, uint32_t count) {
    if (line.size != count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (line.items[i] != at[i + 1] - at[i]) return false;
    }
    return true;
}

// A whole line the reference read from `tree`: it ended where the fast
// decoder's `after` stands and left the runs `at` gives.
template <class Codes>
void CheckWholeLine(const FaxDecoder& d, const FaxDecoder& tree, int result, const typename Codes::State& after,
                    const RunList& runs, const uint32_t* at, uint32_t count) {
    FaxDecoder fast = d;
    Codes::Store(fast, after);
    QUILLON_INVARIANT(result == d.width);
    QUILLON_INVARIANT(tree.BitAddress() == fast.BitAddress());
    QUILLON_INVARIANT(SameRuns(runs, at, count));
}

template <class Codes>
void CheckOneDimensionalLine(const FaxDecoder& d, const FastLineStart<typename Codes::State>& before,
                             const typename Codes::State& after, const uint32_t* at, uint32_t count) {
    FaxDecoder tree = TreeAt<Codes>(d, before.bits);
    RunList runs;
    if (!runs.Allocate(d.width)) return;
    RowWriter nowhere;  // no row: the runs alone are compared
    TreeCodes::State bits{};
    const int result = MhLine<TreeCodes, false>(tree, bits, nowhere, &runs);
    CheckWholeLine<Codes>(d, tree, result, after, runs, at, count);
}

template <class Codes, bool kG4>
void CheckTwoDimensionalLine(const FaxDecoder& d, const FastLineStart<typename Codes::State>& before,
                             const typename Codes::State& after, const ChangeList& reference,
                             const ChangeList& current) {
    FaxDecoder tree = TreeAt<Codes>(d, before.bits);
    RunList above;
    RunList runs;
    if (!above.Allocate(d.width) || !runs.Allocate(d.width)) return;
    reference.ToRuns(above);
    RowWriter nowhere;
    TreeCodes::State bits{};
    int64_t total = 0;
    const int result = TwoDimensionalLine<TreeCodes, StepCursor, false, kG4>(tree, bits, nowhere, runs, above, total);
    CheckWholeLine<Codes>(d, tree, result, after, runs, current.at.data(), current.count);
}
#endif

}  // namespace quillon::lines
