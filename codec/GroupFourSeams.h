// Page seams in Group 4 data. Producers start every page against a white
// line and pad its end to a byte, often without an EOFB, so a decoder that
// reads on meets the seam as a line that fails: the fill bits read as
// codes. Read again from the next byte, or from where it began, against a
// white line, the line decodes, and so do the lines after it. Internal to
// the codec.
//
// Many places pass for a seam. Blank lines are V0 codes, 1 bits, which
// decode from almost any bit against a white line; and a line read wrong
// at a seam's fill has ink, which the blank lines after it copy (V0 copies
// the line above) exactly, line after line. So a seam counts only when the
// lines from it decode through the place the decoding before it failed,
// and on until two lines with ink unlike the line above them have decoded
// too (or the data, or the page, ends, or a long blank stretch is read).
#pragma once

#include <algorithm>
#include <cstdint>

#include "codec/FaxDecoder.h"
#include "codec/RunList.h"

namespace quillon {

class SeamProbe {
public:
    bool Allocate(int32_t width) { return current_.Allocate(width) && reference_.Allocate(width); }

    // Where a new page can begin after a line that failed at bit
    // `start`: the next byte, when only zero bits lie before it, or `start`
    // itself, provided the lines from there decode against a white line
    // past bit `failedAt`, where the decoding that led here failed. -1
    // when neither.
    int64_t PageStartAfter(const FaxDecoder& d, int64_t start, int64_t failedAt);
    // The same, the next byte only: for a line that decoded, but may be
    // the fill and first codes of a page the decoder read on into, and for
    // lines after damage.
    int64_t PaddedPageStart(const FaxDecoder& d, int64_t start, int64_t failedAt);
    // After a white line that ends with zero bits to the next byte, that
    // byte may begin a page the decoder would read on into: its own first
    // line is then one more line coded against white, made of the fill.
    // Reading on is the rule; the page is taken only where reading on
    // fails, or where it makes ink of what the page's own first line, read
    // from the next byte, leaves white; or, after damage (`doubtful`), where
    // the lines read so far are not to be trusted, wherever the page reads.
    bool PageBeginsAfterFill(const FaxDecoder& d, int64_t lineEnd, bool doubtful);
    // A page found at `at` may be one read from too early, across the real
    // seam: its first lines then pass over fill that ends on a byte and
    // the next page's start. The last such place its first lines pass
    // over from which a page decodes too; else `at`.
    int64_t LatestSeamFrom(const FaxDecoder& d, int64_t at, int64_t failedAt);

private:
    static constexpr int kChangingInkLines = 2;
    // A stretch this long of lines that decode without new ink is a blank
    // stretch of a page, which is as good.
    static constexpr int kMostLines = 2048;

    bool ZerosBetween(const FaxDecoder& d, int64_t from, int64_t to) const;
    // `firstInk`, when given, is whether the first line has ink.
    bool LinesDecodeFrom(const FaxDecoder& d, int64_t at, int64_t past, bool* firstInk = nullptr);

    uint8_t row_[1] = {};
    RowWriter writer_;
    RunList current_;
    RunList reference_;
};

inline bool SeamProbe::ZerosBetween(const FaxDecoder& d, int64_t from, int64_t to) const {
    FaxDecoder look = d;
    look.SeekToBit(from);
    for (int64_t i = from; i < to; ++i) {
        if (look.ReadBits(1) != 0) return false;
    }
    return true;
}

inline bool SeamProbe::LinesDecodeFrom(const FaxDecoder& d, int64_t at, int64_t past, bool* firstInk) {
    FaxDecoder look = d;
    look.SeekToBit(at);
    reference_.SetAllWhite(d.width);
    int changingInk = 0;
    for (int n = 0; n < kMostLines; ++n) {
        if (look.BitAddress() > past && changingInk >= kChangingInkLines) return true;
        writer_.Point(row_, 0, 0);
        writer_.Park();
        current_.Clear();
        int32_t total = 0;
        const int result = look.DecodeG4Line(writer_, current_, reference_, total);
        const bool exact = result != kLineInvalidCode && result != kLineUnexpectedEol && total == d.width;
        // The data, or the page, may end after good lines.
        if (result == kLineEndOfData) return exact;
        if (result == kLineOutOfData || result == kLineUnexpectedEol) return n > 0 && look.BitAddress() > past;
        if (!exact) return false;
        const bool ink = !(current_.size == 1 && current_.items[0] == static_cast<uint32_t>(d.width));
        if (n == 0 && firstInk != nullptr) *firstInk = ink;
        const bool copy =
            current_.size == reference_.size &&
            std::equal(current_.items.begin(), current_.items.begin() + current_.size, reference_.items.begin());
        if (ink && !copy) ++changingInk;
        reference_.CopyFrom(current_);
    }
    return look.BitAddress() > past;
}

inline int64_t SeamProbe::PaddedPageStart(const FaxDecoder& d, int64_t start, int64_t failedAt) {
    const int64_t nextByte = (start + 7) / 8 * 8;
    if (nextByte != start && ZerosBetween(d, start, nextByte) && LinesDecodeFrom(d, nextByte, failedAt)) {
        return nextByte;
    }
    return -1;
}

inline int64_t SeamProbe::LatestSeamFrom(const FaxDecoder& d, int64_t at, int64_t failedAt) {
    constexpr int kLinesLookedOver = 16;
    FaxDecoder look = d;
    look.SeekToBit(at);
    RunList current;
    RunList reference;
    if (!current.Allocate(d.width) || !reference.Allocate(d.width)) return at;
    reference.SetAllWhite(d.width);
    for (int n = 0; n < kLinesLookedOver; ++n) {
        writer_.Point(row_, 0, 0);
        writer_.Park();
        current.Clear();
        int32_t total = 0;
        if (look.DecodeG4Line(writer_, current, reference, total) < 0 || total != d.width) break;
        reference.CopyFrom(current);
    }
    const int64_t end = look.BitAddress();
    int64_t latest = at;
    for (int64_t byte = at + 8; byte <= end; byte += 8) {
        // Fill: zeros back from the byte to a one bit.
        int64_t fill = byte;
        while (fill > at && byte - fill < 8 && ZerosBetween(d, fill - 1, fill)) --fill;
        if (fill == byte || fill == at || byte - fill >= 8) continue;
        if (LinesDecodeFrom(d, byte, std::max(failedAt, byte))) latest = byte;
    }
    return latest;
}

inline bool SeamProbe::PageBeginsAfterFill(const FaxDecoder& d, int64_t lineEnd, bool doubtful) {
    const int64_t nextByte = (lineEnd + 7) / 8 * 8;
    if (nextByte == lineEnd || !ZerosBetween(d, lineEnd, nextByte)) return false;
    bool pageInk = false;
    if (!LinesDecodeFrom(d, nextByte, nextByte, &pageInk)) return false;
    if (doubtful) return true;
    bool onInk = false;
    const bool readingOn = LinesDecodeFrom(d, lineEnd, nextByte, &onInk);
    return !readingOn || (onInk && !pageInk);
}

inline int64_t SeamProbe::PageStartAfter(const FaxDecoder& d, int64_t start, int64_t failedAt) {
    const int64_t padded = PaddedPageStart(d, start, failedAt);
    if (padded >= 0) return padded;
    return LinesDecodeFrom(d, start, failedAt) ? start : -1;
}

}  // namespace quillon
