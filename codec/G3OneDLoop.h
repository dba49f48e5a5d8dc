// The Group 3 1D line loop shared by the page decoder and the raw stream
// decoder. It reads run codes, writes runs and tells a sink what happened
// to each line; the sink decides where good lines go.
//
// Sink interface:
//   void OnEol(bool wholeLine, bool empty)  an EOL ended a line (wholeLine: exactly `width`
//                                       pixels; empty: no code before it, as in RTC)
//   void OnInvalidCode(bool wholeLine, bool whiteTail)  a bit string that is no code (whiteTail:
//                                       in the line's last run, white, an EOL close after it);
//                                       an EOL search follows
//   void OnOverlong(bool wasWhole)      the line passed `width`, uncompressed pixels too (wasWhole: it had exactly
//                                       `width` pixels before, or only its last run, which an
//                                       EOL follows, went past); an EOL search follows
//   void OnResynchronised()             the EOL search succeeded; a new line starts after it
//   void OnLineComplete()               (lineComplete only) the line reached `width`
//   void OnEnd(bool wholeLine)          the data ended
#pragma once

#include <algorithm>
#include <cstdint>

#include "codec/CancelFlag.h"
#include "codec/ChangeLineDecoder.h"
#include "codec/ChangeList.h"
#include "codec/CodeReaders.h"
#include "codec/FaxDecoder.h"

namespace quillon {

// With `lineComplete` a line ends as soon as its pixels reach the width,
// and with `skipWords` a two-byte word follows each such line. Returns the
// number of invalid codes met. The sink sees the decoder's reader as the
// tree would have left it, and the row writer as the loop left it.
// The EOL search after damage starts this many bits back (but not before
// the line's start): the bad code may have read into the EOL's zeros, and
// a search from after them would pass it by and lose the next line too.
inline constexpr int64_t kEolLookBack = 14;

// An EOL ends within a code's length of where the decoder stands (found as
// the search after damage would find it).
inline bool EolCloses(const FaxDecoder& d, int64_t lineAddress) {
    FaxDecoder look = d;
    const int64_t at = d.BitAddress();
    look.SeekToBit(std::max(lineAddress, at - kEolLookBack));
    return look.FindEol() >= 0 && look.BitAddress() <= at + kEolLookBack;
}

template <class Codes, class Sink>
int RunG3OneDLinesWith(FaxDecoder& d, RowWriter& writer, Sink& sink, bool lineComplete, bool skipWords) {
    int64_t lineAddress = d.BitAddress();
    typename Codes::State bits = Codes::Load(d);
    // The loop writes a local copy of the writer, which the row stores
    // cannot alias; the sink gets the real one, and the reader as the tree
    // would have left it.
    RowWriter row = writer;
    auto tell = [&](auto&& event) {
        Codes::Store(d, bits);
        writer = row;
        event();
        row = writer;
    };
    const int32_t width = d.width;
    const int sense = d.pixelSense;
    int colour = kWhite;
    int64_t sum = 0;
    int64_t pending = 0;
    int invalidCodes = 0;
    // With the table decoder each line is first tried whole, as a white
    // line across the page or as a change list: they read the same codes
    // as this loop on a line that ends well, and leave the rest to it.
    constexpr bool kWholeLines = Codes::kAccumulated;
    // Every line starts here, where the cancel flag is looked at; whole
    // lines are tried only when the change list could be had.
    bool lineStart = true;
    bool tryWhole = kWholeLines;
    const CancelFlag* const cancel = d.cancel;  // the row stores may alias d
    ChangeList line;
    EdgeMap edges(kWholeLines ? static_cast<uint32_t>(width) : 0);
    const uint32_t white[2] = {0, static_cast<uint32_t>(width)};
    lines::WhiteLineCode whiteCode;
    if constexpr (kWholeLines) {
        if (line.Allocate(width)) whiteCode = lines::WhiteLineCodeFor(width, d.bitOrder != kMsbFirst);
        if (line.capacity == 0) tryWhole = false;
    }
    auto wholeLine = [&]<bool kEndsAtWidth>() -> bool {
        if constexpr (kWholeLines) {
            if (lines::TakeWhiteLine<Codes, kEndsAtWidth>(bits, whiteCode)) {
                writer.PutChanges(white, 1, sense);
                return true;
            }
            if (lines::OneDimensionalChangeLine<Codes, kEndsAtWidth>(bits, line, width, edges)) {
                writer.PutLine(line.at.data(), line.count, edges, sense);
                return true;
            }
            edges.Clear();
        }
        return false;
    };
    auto restartLine = [&] {
        sum = 0;
        pending = 0;
        colour = kWhite;
        lineStart = true;
    };
    // An uncompressed stretch (LineDecoders.h), its runs drawn as they
    // close: 0 when the line goes on after it.
    auto stretch = [&]() -> int {
        using Place = lines::Stretch<typename Codes::State, lines::DrawnRuns>;
        const Place s =
            lines::ReadStretch<Codes>(d, width, Place{bits, {row, sense}, sum + pending, pending, colour, 0});
        bits = s.bits;
        row = s.runs.row;
        sum = s.a0 - s.pending;
        pending = s.pending;
        colour = s.colour;
        return s.result;
    };
    auto resynchronise = [&]() -> bool {
        Codes::Store(d, bits);
        d.SeekToBit(std::max(lineAddress, d.BitAddress() - kEolLookBack));
        const bool found = d.FindEol() >= 0;
        bits = Codes::Load(d);
        if (!found) return false;
        lineAddress = d.BitAddress();
        restartLine();
        tell([&] { sink.OnResynchronised(); });
        return true;
    };
    for (;;) {
        if (lineStart) {
            if (IsCancelled(cancel)) [[unlikely]]
                break;
            // At a line's start the copy and the writer agree, so a whole
            // line is drawn with the writer itself and the sink told at
            // once: copying the writer just after its fields were stored
            // one by one would cost more than the line.
            if (tryWhole &&
                (lineComplete ? wholeLine.template operator()<true>() : wholeLine.template operator()<false>())) {
                Codes::Store(d, bits);
                lineAddress = d.BitAddress();
                if (lineComplete) {
                    sink.OnLineComplete();
                    if (skipWords) {
                        d.SkipWord();
                        bits = Codes::Load(d);
                        lineAddress = d.BitAddress();
                    }
                } else {
                    sink.OnEol(true, false);
                }
                continue;
            }
            row = writer;
            lineStart = false;
        }
        const int code = Codes::Run(d, bits, colour);
        if (code < 0) {
            if (code == kLineOutOfData) break;
            if (code == kLineInvalidCode) {
                ++invalidCodes;
                // A bad code in a white run that an EOL closes soon after:
                // only the line's last white run is lost, and white to the
                // width is what it was.
                Codes::Store(d, bits);
                const bool whiteTail = colour == kWhite && EolCloses(d, lineAddress);
                tell([&] { sink.OnInvalidCode(sum == width, whiteTail); });
                if (!resynchronise()) return invalidCodes;
                continue;
            }
            if (code == kLineUnexpectedEol) {
                tell([&] { sink.OnEol(sum == width, sum == 0 && pending == 0); });
                lineAddress = d.BitAddress();
                restartLine();
                continue;
            }
            // kCodeUncompressed. A line that ends inside the stretch is
            // not whole, whatever its runs add up to.
            const int stop = stretch();
            if (stop == kLineUnexpectedEol) {
                tell([&] { sink.OnEol(false, false); });
                lineAddress = d.BitAddress();
                restartLine();
                continue;
            }
            if (stop == kLineOutOfData) {
                tell([&] { sink.OnEnd(false); });
                return invalidCodes;
            }
            if (stop != 0) {
                tell([&] { sink.OnOverlong(false); });
                if (!resynchronise()) return invalidCodes;
                continue;
            }
        } else if (code > 63) {
            pending += code;
            continue;
        } else {
            const int64_t run = pending + code;
            row.PutRun(static_cast<uint32_t>(run < width ? run : width), colour ^ sense);
            sum += run;
            pending = 0;
            colour ^= 1;
            if (sum > width) {
                // Whole before this run, or overlong only by a last run
                // that an EOL follows: the line's own pixels up to the
                // width are known.
                Codes::Store(d, bits);
                const bool whole = sum - run == width || EolCloses(d, lineAddress);
                tell([&] { sink.OnOverlong(whole); });
                if (!resynchronise()) return invalidCodes;
                continue;
            }
        }
        if (lineComplete && sum == width) {
            tell([&] { sink.OnLineComplete(); });
            if (skipWords) {
                d.SkipWord();
                bits = Codes::Load(d);
            }
            lineAddress = d.BitAddress();
            restartLine();
        }
    }
    tell([&] { sink.OnEnd(sum == width); });
    return invalidCodes;
}

template <class Sink>
int RunG3OneDLines(FaxDecoder& d, RowWriter& writer, Sink& sink, bool lineComplete, bool skipWords) {
    return WithCodeReader(
        d, [&]<class Codes>() { return RunG3OneDLinesWith<Codes>(d, writer, sink, lineComplete, skipWords); });
}

}  // namespace quillon
