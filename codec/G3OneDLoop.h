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

#include "codec/FaxDecoder.h"

namespace quillon {

// With `lineComplete` a line ends as soon as its pixels reach the width,
// and with `skipWords` a two-byte word follows each such line. Returns the
// number of invalid codes met.
template <class Sink>
int RunG3OneDLines(FaxDecoder& d, RowWriter& writer, Sink& sink, bool lineComplete, bool skipWords) {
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
        if (d.FindEol() < 0) return false;
        restartLine();
        sink.OnResynchronised();
        return true;
    };
    for (;;) {
        const int code = d.ReadRunCode(colour);
        if (code == kLineOutOfData) break;
        if (code == kLineInvalidCode) {
            ++invalidCodes;
            sink.OnInvalidCode(sum == d.width);
            if (!resynchronise()) return invalidCodes;
            continue;
        }
        if (code == kLineUnexpectedEol) {
            sink.OnEol(sum == d.width);
            restartLine();
            continue;
        }
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        writer.PutRun(static_cast<uint32_t>(run < d.width ? run : d.width), colour ^ d.pixelSense);
        sum += run;
        pending = 0;
        colour ^= 1;
        if (lineComplete && sum == d.width) {
            sink.OnLineComplete();
            if (skipWords) d.SkipWord();
            restartLine();
        } else if (sum > d.width) {
            sink.OnOverlong();
            if (!resynchronise()) return invalidCodes;
        }
    }
    sink.OnEnd(sum == d.width);
    return invalidCodes;
}

}  // namespace quillon
