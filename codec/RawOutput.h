// The PageFile and SegmentIndexFile a raw stream is decoded into, as the
// decoding loops write them: rows, and the runs of consecutive good lines
// (segments) with where they start and end in the coded data, whether a
// segment begins a page and whether its first line stands on its own.
// Internal to the codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"
#include "codec/FileHandle.h"
#include "codec/RawStream.h"
#include "codec/RunList.h"

namespace quillon {

class RawOutput {
public:
    RawOutput(FaxDecoder& decoder, uint8_t coding) : d_(decoder), coding_(coding) {}

    // false when the files cannot be made or the width cannot be held.
    bool Open(const std::string& pagePath, const std::string& indexPath, bool twoDimensional);

    RowWriter writer;
    RunList current;
    RunList reference;

    void StartLine();
    const uint8_t* Row() const { return row_.data(); }
    size_t RowBytes() const { return row_.size(); }

    // A good line, the row the writer holds (or `row`). `standsAlone`: it
    // was decoded without the line before it (a 1D line, or a 2D line
    // against a white reference), so that a copy of the coded data can
    // begin with it. Past the PageFile's limit good lines are dropped.
    void WriteLine(bool standsAlone) { WriteRow(row_.data(), standsAlone); }
    void WriteRow(const uint8_t* row, bool standsAlone);

    void CloseSegment();
    // The open segment holds a row its coded bits do not give cleanly.
    void MarkDamaged() { segment_.flags |= kSegmentDamaged; }
    // A seam: the next segment begins a new page.
    void StartPage();
    bool SegmentEmpty() const { return segment_.lines == 0; }
    void SetStart(int64_t address) { Split(address, segment_.start, segment_.startBit); }
    // A segment that runs to the end of the data ends there, not past it.
    void SetLast(int64_t address) {
        Split(std::min<int64_t>(address, int64_t{d_.size} * 8), segment_.last, segment_.lastBit);
    }
    void SetLastAtEnd() { SetLast(d_.BitAddress()); }
    // An EOL that ends at `address`: conversions claim byte-aligned EOLs
    // only when every one of them was.
    void NoteEolEnd(int64_t address) {
        if (address % 8 != 0) eolsAligned_ = false;
    }
    int64_t rows() const { return rows_; }
    // `lines` damaged lines dropped, `later` rows after the rows written
    // so far (rows that wait to be written); noted in `drops` when set.
    void DropLines(int64_t lines, int64_t later = 0);
    std::vector<RawDrop>* drops = nullptr;

    int Finish(int result, bool lowConfidence);

private:
    static void Split(int64_t address, uint32_t& byte, uint8_t& bit) {
        address = std::max<int64_t>(address, 0);
        byte = static_cast<uint32_t>(address / 8);
        bit = static_cast<uint8_t>(address % 8);
    }
    bool WritePageHeader();
    bool WriteIndexHeader();

    FaxDecoder& d_;
    uint8_t coding_;
    std::string indexPath_;
    FileHandle pageFile_;
    FileHandle indexFile_;
    BilevelPage header_;
    SegmentIndexHeader index_;
    SegmentRecord segment_;
    bool pageStartPending_ = true;
    bool eolsAligned_ = true;
    std::vector<uint8_t> row_;
    int32_t stride_ = 0;
    int64_t rows_ = 0;
    int64_t maxRows_ = 0;
};

// The lines of a raw Group 4 stream into `out` (RawGroupFour.cpp), from
// where the decoder stands; the decoding step's result, after Finish.
// `flagRun`: the bytes of the flag run between a flagged stream's pages.
int DecodeG4ToFiles(FaxDecoder& decoder, RawOutput& out, bool noFlags, int32_t flagRun, bool lowConfidence);

}  // namespace quillon
