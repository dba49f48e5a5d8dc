/*
 * Turns the decoding loops' lines into sink calls. Open must succeed first; StartLine then readies
 * the row, WriteRow hands it on and counts it into the open segment, and CloseSegment reports that
 * segment before Finish ends the stream.
 */
#include "codec/RawOutput.h"
#include "codec/Limits.h"

#include <new>

namespace quillon {

bool RawOutput::Open(bool twoDimensional) {
    if (!IsAcceptablePageSize(d_.width, 1)) return false;
    try {
        // Rounded up to whole bytes: 1728 pixels take 216, 1729 take 217.
        row_.assign(static_cast<size_t>((d_.width + 7) / 8), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (twoDimensional && (!current.Allocate(d_.width) || !reference.Allocate(d_.width))) return false;
    BilevelPage description;
    d_.DescribePage(description, coding_);
    description.height = d_.heightLimit;
    return sink_.Begin(description, coding_);
}

void RawOutput::StartLine() {
    writer.Start(row_.data(), static_cast<uint32_t>(d_.width), static_cast<uint32_t>(row_.size()));
    current.Clear();
}

void RawOutput::WriteRow(const uint8_t* row, bool standsAlone) {
    // After a refusal neither count grows, so the open segment is still reported but no later one.
    if (sinkFull_) return;
    if (!sink_.Row(row, row_.size())) {
        sinkFull_ = true;
        return;
    }
    // Clearing `damaged` here means MarkDamaged must come after the segment's first line.
    if (segment_.lines == 0) {
        segment_.startsPage = pageStartPending_;
        segment_.standsAlone = standsAlone;
        segment_.damaged = false;
        pageStartPending_ = false;
    }
    ++rows_;
    ++segment_.lines;
}

void RawOutput::CloseSegment() {
    if (segment_.lines == 0) return;
    sink_.Segment(segment_);
    segment_.lines = 0;
}

void RawOutput::StartPage() {
    CloseSegment();
    pageStartPending_ = true;
}

int RawOutput::Finish(int result, bool lowConfidence) {
    CloseSegment();
    // eolsAligned_ starts true, so Group 4 is ruled out by its coding.
    sink_.Finish({rows_, eolsAligned_ && coding_ != kCodingG4, lowConfidence});
    return result;
}

}  // namespace quillon
