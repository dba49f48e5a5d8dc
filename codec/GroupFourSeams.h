// Page seams in Group 4 data. Producers start every page against a white
// line and pad its end to a byte, often without an EOFB, so a decoder that
// reads on meets the seam as a line that fails: the fill bits read as
// codes. Read again from the next byte, or from where it began, against a
// white line, the line decodes, and so do the lines after it. Internal to
// the codec.
#pragma once

#include <cstdint>

#include "codec/FaxDecoder.h"
#include "codec/RunList.h"

namespace quillon {

class SeamProbe {
public:
    bool Allocate(int32_t width) { return current_.Allocate(width) && reference_.Allocate(width); }

    // Where a new page can begin after a line that failed at bit
    // `start`: the next byte, when only zero bits lie before it, or `start`
    // itself, provided the lines from there decode against a white line.
    // -1 when neither.
    int64_t PageStartAfter(const FaxDecoder& d, int64_t start);
    // The same, the next byte only: for a line that decoded, but may be
    // the fill and first codes of a page the decoder read on into.
    int64_t PaddedPageStart(const FaxDecoder& d, int64_t start);

private:
    static constexpr int kLines = 3;  // lines that must decode after a seam

    bool ZerosBetween(const FaxDecoder& d, int64_t from, int64_t to) const;
    bool LinesDecodeFrom(const FaxDecoder& d, int64_t at);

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

inline bool SeamProbe::LinesDecodeFrom(const FaxDecoder& d, int64_t at) {
    FaxDecoder look = d;
    look.SeekToBit(at);
    reference_.SetAllWhite(d.width);
    for (int n = 0; n < kLines; ++n) {
        writer_.Point(row_, 0, 0);
        writer_.Park();
        current_.Clear();
        int32_t total = 0;
        const int result = look.DecodeG4Line(writer_, current_, reference_, total);
        const bool exact = result != kLineInvalidCode && result != kLineUnexpectedEol && total == d.width;
        // The data, or the page, may end right after a good line.
        if (result == kLineEndOfData) return exact;
        if (result == kLineOutOfData || result == kLineUnexpectedEol) return n > 0;
        if (!exact) return false;
        reference_.CopyFrom(current_);
    }
    return true;
}

inline int64_t SeamProbe::PaddedPageStart(const FaxDecoder& d, int64_t start) {
    const int64_t nextByte = (start + 7) / 8 * 8;
    if (nextByte != start && ZerosBetween(d, start, nextByte) && LinesDecodeFrom(d, nextByte)) return nextByte;
    return -1;
}

inline int64_t SeamProbe::PageStartAfter(const FaxDecoder& d, int64_t start) {
    const int64_t padded = PaddedPageStart(d, start);
    if (padded >= 0) return padded;
    return LinesDecodeFrom(d, start) ? start : -1;
}

}  // namespace quillon
