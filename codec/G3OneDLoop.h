// The Group 3 1D line loop shared by the page decoder and the raw stream
// decoder. It reads run codes, writes runs and tells a sink what happened
// to each line; the sink decides where good lines go.
//
// Sink interface:
//   void OnEol(bool wholeLine)          an EOL ended a line (wholeLine: exactly `width` pixels)
//   void OnInvalidCode(bool wholeLine)  a bit string that is no code; an EOL search follows
//   void OnOverlong()                   the line passed `width`; an EOL search follows
//   void OnResynchronised()             the EOL search succeeded; a new line starts after it
//   void OnLineComplete()               (lineComplete only) the line reached `width`
//   void OnEnd(bool wholeLine)          the data ended
#pragma once

#include <cstdint>

#include "codec/CodeReaders.h"
#include "codec/FaxDecoder.h"

namespace quillon {

// With `lineComplete` a line ends as soon as its pixels reach the width,
// and with `skipWords` a two-byte word follows each such line. Returns the
// number of invalid codes met. The sink sees the decoder's reader as the
// tree would have left it, and the row writer as the loop left it.
template <class Codes, class Sink>
int RunG3OneDLinesWith(FaxDecoder& d, RowWriter& writer, Sink& sink, bool lineComplete, bool skipWords) {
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
    auto restartLine = [&] {
        sum = 0;
        pending = 0;
        colour = kWhite;
    };
    auto resynchronise = [&]() -> bool {
        Codes::Store(d, bits);
        const bool found = d.FindEol() >= 0;
        bits = Codes::Load(d);
        if (!found) return false;
        restartLine();
        tell([&] { sink.OnResynchronised(); });
        return true;
    };
    for (;;) {
        const int code = Codes::Run(d, bits, colour);
        if (code == kLineOutOfData) break;
        if (code == kLineInvalidCode) {
            ++invalidCodes;
            tell([&] { sink.OnInvalidCode(sum == width); });
            if (!resynchronise()) return invalidCodes;
            continue;
        }
        if (code == kLineUnexpectedEol) {
            tell([&] { sink.OnEol(sum == width); });
            restartLine();
            continue;
        }
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        row.PutRun(static_cast<uint32_t>(run < width ? run : width), colour ^ sense);
        sum += run;
        pending = 0;
        colour ^= 1;
        if (lineComplete && sum == width) {
            tell([&] { sink.OnLineComplete(); });
            if (skipWords) {
                d.SkipWord();
                bits = Codes::Load(d);
            }
            restartLine();
        } else if (sum > width) {
            tell([&] { sink.OnOverlong(); });
            if (!resynchronise()) return invalidCodes;
        }
    }
    tell([&] { sink.OnEnd(sum == width); });
    return invalidCodes;
}

template <class Sink>
int RunG3OneDLines(FaxDecoder& d, RowWriter& writer, Sink& sink, bool lineComplete, bool skipWords) {
    return WithCodeReader(d, [&]<class Codes>() {
        return RunG3OneDLinesWith<Codes>(d, writer, sink, lineComplete, skipWords);
    });
}

}  // namespace quillon
