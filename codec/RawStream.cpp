#include "codec/RawStream.h"
#include "codec/BilevelPage.h"
#include "codec/Limits.h"

#include <algorithm>

#include "codec/Detection.h"
#include "codec/G3OneDLoop.h"
#include "codec/RawOutput.h"

namespace quillon {

namespace {

// An EOL is 12 bits; with the 2D tag bit after it, 13.
constexpr int kEolBits = 12;
constexpr int kTaggedEolBits = 13;

// Group 3 1D lines into the sink. A segment starts at the EOL before its
// first line and ends at the EOL after its last one; empty lines end it,
// and two of them in a row (an RTC) end the page.
struct OneDLineEvents {
    FaxDecoder& d;
    RawOutput& out;
    int emptyLines = 0;

    int64_t EolStart() const { return d.BitAddress() - kEolBits; }
    void OnEol(bool wholeLine, bool empty) {
        if (wholeLine) {
            out.WriteLine(true);
            emptyLines = 0;
        } else {
            if (!empty) out.DropLines(1);
            out.CloseSegment();
            emptyLines = empty ? emptyLines + 1 : 0;
            if (emptyLines == 2) out.StartPage();
        }
        out.NoteEolEnd(d.BitAddress());
        out.SetLast(EolStart());
        if (out.SegmentEmpty()) out.SetStart(EolStart());
        out.StartLine();
    }
    // A line whose last, white, run was damaged right before its EOL is
    // the runs before it and white to the width; its bits are not a clean
    // line, so conversion codes its page afresh.
    void OnInvalidCode(bool wholeLine, bool whiteTail) {
        if (wholeLine) {
            out.WriteLine(true);
        } else if (whiteTail && out.writer.position < static_cast<uint32_t>(d.width)) {
            out.writer.PutRun(static_cast<uint32_t>(d.width) - out.writer.position, kWhite ^ d.pixelSense);
            out.WriteLine(true);
            out.MarkDamaged();
        } else {
            out.DropLines(1);
        }
        out.CloseSegment();
        emptyLines = 0;
    }
    // A line whose codes reached the width exactly and then went on, the
    // bits before its EOL damaged, keeps the pixels it had: the writer
    // dropped what came past the width. Its coded bits are not a clean
    // line, so conversion codes its page afresh.
    void OnOverlong(bool wasWhole) {
        if (wasWhole) {
            out.WriteLine(true);
            out.MarkDamaged();
        } else {
            out.DropLines(1);
        }
        out.CloseSegment();
        emptyLines = 0;
    }
    void OnResynchronised() {
        out.NoteEolEnd(d.BitAddress());
        out.SetStart(EolStart());
        out.StartLine();
    }
    void OnLineComplete() {}
    // A last line that ends with the data instead of an EOL is kept, as
    // the page decoder keeps it; its segment then ends with the data.
    void OnEnd(bool wholeLine) {
        if (!wholeLine) return;
        out.WriteLine(true);
        out.SetLastAtEnd();
    }
};

int DecodeOneD(FaxDecoder& d, RawOutput& out, bool lowConfidence) {
    out.SetStart(0);
    out.SetLast(0);
    if (d.FindEol() < 0) return out.Finish(0, lowConfidence);
    out.NoteEolEnd(d.BitAddress());
    out.StartLine();
    OneDLineEvents events{d, out};
    return out.Finish(RunG3OneDLines(d, out.writer, events, false, false), lowConfidence);
}

// A line whose runs reached the width exactly before its codes went wrong
// (damage between its last run and its EOL) is cut back to those runs:
// true when it was.
bool CutToWholeLine(RunList& line, int32_t width) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < line.size; ++i) {
        sum += line.items[i];
        if (sum == static_cast<uint64_t>(width)) {
            line.size = i + 1;
            line.sum = sum;
            return true;
        }
        if (sum > static_cast<uint64_t>(width)) return false;
    }
    return false;
}

// Group 3 2D lines into the sink. Segments start at an EOL and its tag:
// after damage at a 1D line, after an empty line at whatever line comes.
// A page's first line is read against a white line, even where it is
// tagged 2D.
int DecodeTwoD(FaxDecoder& d, RawOutput& out, bool lowConfidence) {
    if (d.FindEol() < 0) return -1;
    out.NoteEolEnd(d.BitAddress());
    int tag = d.ReadBits(1);
    if (tag < 0) return -1;
    out.SetStart(d.BitAddress() - kTaggedEolBits);
    out.reference.SetAllWhite(d.width);
    bool againstWhite = true;
    int failedLines = 0;
    int emptyLines = 0;
    for (;;) {
        out.StartLine();
        const int result = tag == 1 ? d.DecodeMhLine(out.writer, &out.current)
                                    : d.Decode2dLine(out.writer, out.current, out.reference);
        const bool standsAlone = tag == 1 || againstWhite;
        if (result == kLineOutOfData) break;
        if (result == kLineEndOfData) {
            out.WriteLine(standsAlone);
            out.SetLastAtEnd();
            break;
        }
        if (result == d.width) {
            out.NoteEolEnd(d.BitAddress());
            out.SetLast(d.BitAddress() - kEolBits);
            out.WriteLine(standsAlone);
            out.reference.CopyFrom(out.current);
            againstWhite = false;
            emptyLines = 0;
            tag = d.ReadBits(1);
        } else if (result == 0) {
            // An EOL alone: copies leave it out, and two in a row are an
            // RTC, after which a new page starts.
            out.NoteEolEnd(d.BitAddress());
            out.CloseSegment();
            if (++emptyLines == 2) {
                out.StartPage();
                out.reference.SetAllWhite(d.width);
                againstWhite = true;
            }
            tag = d.ReadBits(1);
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        } else if (CutToWholeLine(out.current, d.width)) {
            // Whole before the damage: the row holds its pixels (the writer
            // drops what passed the width), and the lines after it may code
            // against it. Its bits are not a clean line.
            out.WriteLine(standsAlone);
            out.MarkDamaged();
            out.CloseSegment();
            out.reference.CopyFrom(out.current);
            againstWhite = false;
            emptyLines = 0;
            ++failedLines;
            if (result == kLineInvalidCode && d.FindEol() < 0) break;
            out.NoteEolEnd(d.BitAddress());
            tag = d.ReadBits(1);
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        } else {
            out.CloseSegment();
            ++failedLines;
            emptyLines = 0;
            // As the page decoder counts them (FaxPages.cpp).
            int32_t skipped = 0;
            const bool found = d.SkipToOneDLine(&skipped);
            out.DropLines(int64_t{1} + skipped + (result > 0 ? 1 : 0));
            if (!found) break;
            out.NoteEolEnd(d.BitAddress() - 1);
            tag = 1;
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        }
        if (tag < 0) break;
    }
    return out.Finish(failedLines, lowConfidence);
}

// A detected width the decoder can hold rows of.
bool UsableWidth(const FaxDecoder& d) { return IsAcceptablePageSize(d.width, 1); }

int DecodeWithGuess(FaxDecoder& d, RawLineSink& sink, const CodingGuess& guess, const RawStreamSettings& settings) {
    if (!guess.found) return -1;
    if (guess.coding == kCodingG4) {
        d.InitG4(d.data, d.size, guess.bitOrder, kG4NoOptions, settings.pixelSense, settings.flagNum);
        d.SetNoFlags(settings.noFlags);
        // Pages run together here: where a page ends padded to a byte, the
        // padding zeros and the next page's V0 codes make the 2D extension
        // code, which must stay damage for the seam to be found.
        d.uncompressedMode = 0;
        d.position = guess.start;
        d.ReadByte(false);
    } else {
        d.Init(d.data, d.size, guess.bitOrder, guess.coding, settings.pixelSense);
    }
    d.width = guess.width;
    if (!UsableWidth(d)) return -1;
    RawOutput out(d, guess.coding, sink);
    if (!out.Open(guess.coding != kCodingG3OneD)) return -1;
    switch (guess.coding) {
        case kCodingG3OneD: return DecodeOneD(d, out, guess.lowConfidence);
        case kCodingG3TwoD: return DecodeTwoD(d, out, guess.lowConfidence);
        default: return DecodeG4ToSink(d, out, settings.noFlags != 0, guess.start, guess.lowConfidence);
    }
}

GuessSettings GuessSettingsFor(const RawStreamSettings& s) {
    GuessSettings g;
    g.threshold = s.threshold;
    g.flagNum = s.flagNum;
    g.bitOrder = s.bitOrder;
    g.nonStandardWidth = s.nonStandard != 0;
    g.minWidth = s.minWidth;
    g.noFlags = s.noFlags != 0;
    g.lowerThresholds = true;
    return g;
}

int DecodeFamily(FaxDecoder& d, RawLineSink& sink, RawStreamSettings settings, bool groupFour) {
    settings.pixelSense = d.pixelSense;
    GuessSettings g = GuessSettingsFor(settings);
    g.groupThree = !groupFour;
    g.groupFour = groupFour;
    return DecodeWithGuess(d, sink, GuessCoding(d.data, d.size, g), settings);
}

}  // namespace

int DecodeRawStream(const uint8_t* data, int32_t size, const RawStreamSettings& settings, RawLineSink& sink,
                    CodingGuess* guess) {
    const CodingGuess found = GuessCoding(data, size, GuessSettingsFor(settings));
    if (guess != nullptr) *guess = found;
    FaxDecoder d;
    d.Init(data, size, kMsbFirst, kCodingG3OneD, settings.pixelSense);
    return DecodeWithGuess(d, sink, found, settings);
}

int DecodeRawG3(FaxDecoder& d, RawLineSink& sink, uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard,
                int16_t minWidth) {
    RawStreamSettings s;
    s.threshold = threshold;
    s.bitOrder = bitOrder;
    s.nonStandard = nonStandard;
    s.minWidth = minWidth;
    return DecodeFamily(d, sink, s, false);
}

int DecodeRawG4(FaxDecoder& d, RawLineSink& sink, uint16_t threshold, uint8_t flagCount, uint8_t bitOrder,
                uint8_t nonStandard, int16_t minWidth) {
    RawStreamSettings s;
    s.threshold = threshold;
    s.flagNum = flagCount;
    s.bitOrder = bitOrder;
    s.nonStandard = nonStandard;
    s.minWidth = minWidth;
    s.noFlags = d.noFlags;
    return DecodeFamily(d, sink, s, true);
}

}  // namespace quillon
