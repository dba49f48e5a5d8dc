// What a raw decoding finds, as it finds it: the stream's page
// description, every good line's row, the runs of consecutive good lines
// (segments) with the bit positions where they start and end in the coded
// data, and the damaged lines dropped between them. The codec decodes
// memory; where all this is kept (the raw reader's scratch files, a test's
// lists) is the sink's business.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/BilevelPage.h"

namespace quillon {

// Consecutive good lines. Positions are bit addresses in reading order
// (byte * 8 + bit), never past the data's end.
struct RawSegment {
    int64_t start = 0;  // the first bit of the code (an EOL, or the line) it begins with
    int64_t last = 0;   // where it ends: the EOL after its last line, or the data's end
    uint32_t lines = 0;
    bool startsPage = false;   // a seam (RTC, EOFB, a new page's first line) lies before it
    bool standsAlone = false;  // its first line decodes without the line before it
    bool damaged = false;      // its coded bits are not all the rows it holds
};

// How a raw decoding ended.
struct RawStreamEnd {
    int64_t rows = 0;            // the rows the sink took
    bool eolsAligned = false;    // a Group 3 stream, every EOL of it ending on a byte boundary
    bool lowConfidence = false;  // the coding passed only a lowered threshold
};

class RawLineSink {
public:
    RawLineSink() = default;
    RawLineSink(const RawLineSink&) = delete;
    RawLineSink& operator=(const RawLineSink&) = delete;
    virtual ~RawLineSink() = default;

    // Before any row: the page every row belongs to (its width, bit order,
    // resolution and paper; `height` the decoder's height limit) and the
    // stream's coding. false when the sink cannot take such rows; the
    // decoding then stops with -1.
    virtual bool Begin(const BilevelPage& description, uint8_t coding) = 0;
    // A good line's row, (width + 7) / 8 bytes. false when the sink keeps
    // no more rows: the decoding goes on, but passes no row again.
    virtual bool Row(const uint8_t* row, size_t bytes) = 0;
    // A segment, closed: every row it holds came before.
    virtual void Segment(const RawSegment& segment) = 0;
    // `lines` damaged lines, with no good line between them, dropped just
    // before row `row` (the count of rows so far when they came last).
    virtual void Dropped(int64_t row, int64_t lines) = 0;
    // The decoding is over; nothing comes after.
    virtual void Finish(const RawStreamEnd& end) = 0;
};

}  // namespace quillon
