// The state a raw stream's decoding loops share (RawStream.cpp,
// RawGroupFour.cpp): the row being drawn, the line lists, and the segment
// that is open, with where it starts and ends in the coded data, whether
// it begins a page and whether its first line stands on its own. What it
// gathers goes to a RawLineSink. Internal to the codec.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"
#include "codec/RawLineSink.h"
#include "codec/RawStream.h"
#include "codec/RunList.h"

namespace quillon {

class RawOutput {
public:
    RawOutput(FaxDecoder& decoder, uint8_t coding, RawLineSink& sink) : d_(decoder), sink_(sink), coding_(coding) {}

    // false when the width cannot be held or the sink takes no such rows.
    bool Open(bool twoDimensional);

    RowWriter writer;
    RunList current;
    RunList reference;

    void StartLine();
    const uint8_t* Row() const { return row_.data(); }
    size_t RowBytes() const { return row_.size(); }

    // A good line, the row the writer holds (or `row`). `standsAlone`: it
    // was decoded without the line before it (a 1D line, or a 2D line
    // against a white reference), so that a copy of the coded data can
    // begin with it. Once the sink keeps no more rows good lines are
    // dropped.
    void WriteLine(bool standsAlone) { WriteRow(row_.data(), standsAlone); }
    void WriteRow(const uint8_t* row, bool standsAlone);

    void CloseSegment();
    // The open segment holds a row its coded bits do not give cleanly.
    void MarkDamaged() { segment_.damaged = true; }
    // A seam: the next segment begins a new page.
    void StartPage();
    bool SegmentEmpty() const { return segment_.lines == 0; }
    void SetStart(int64_t address) { segment_.start = std::max<int64_t>(address, 0); }
    // A segment that runs to the end of the data ends there, not past it.
    void SetLast(int64_t address) { segment_.last = std::clamp<int64_t>(address, 0, int64_t{d_.size} * 8); }
    void SetLastAtEnd() { SetLast(d_.BitAddress()); }
    // An EOL that ends at `address`: conversions claim byte-aligned EOLs
    // only when every one of them was.
    void NoteEolEnd(int64_t address) {
        if (address % 8 != 0) eolsAligned_ = false;
    }
    int64_t rows() const { return rows_; }
    // `lines` damaged lines dropped, `later` rows after the rows written
    // so far (rows that wait to be written).
    void DropLines(int64_t lines, int64_t later = 0) {
        if (lines > 0) sink_.Dropped(rows_ + later, lines);
    }

    int Finish(int result, bool lowConfidence);

private:
    FaxDecoder& d_;
    RawLineSink& sink_;
    uint8_t coding_;
    RawSegment segment_;
    bool pageStartPending_ = true;
    bool eolsAligned_ = true;
    bool sinkFull_ = false;
    std::vector<uint8_t> row_;
    int64_t rows_ = 0;
};

// The lines of a raw Group 4 stream into `out` (RawGroupFour.cpp), from
// where the decoder stands; the decoding step's result, after Finish.
// `flagRun`: the bytes of the flag run between a flagged stream's pages.
int DecodeG4ToSink(FaxDecoder& decoder, RawOutput& out, bool noFlags, int32_t flagRun, bool lowConfidence);

}  // namespace quillon
