// The raw fax reader's two scratch files, which a raw stream's decoding
// (codec/RawStream.h) fills. PageFile: a 37-byte page record (height = the
// rows that follow), then the rows. SegmentIndexFile: a header, then one
// record for each run of consecutive good lines (segment), with the bit
// positions where it starts and ends in the coded data, from which pages
// are cut later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/CodingGuess.h"
#include "codec/FaxDecoder.h"
#include "codec/Limits.h"
#include "codec/RawLineSink.h"
#include "codec/RawStream.h"
#include "container/FileHandle.h"

namespace quillon {

inline constexpr size_t kSegmentIndexHeaderSize = 4120;
inline constexpr size_t kSegmentRecordSize = 16;
// One page table entry for every page a walk may give.
inline constexpr int kSegmentPageTableSize = kMaxPagesWalked;

// SegmentIndexHeader::flags
inline constexpr uint8_t kIndexEolsAligned = 1;    // every EOL of the stream ends on a byte boundary
inline constexpr uint8_t kIndexLowConfidence = 2;  // the coding passed only a lowered threshold

struct SegmentIndexHeader {
    uint32_t recordCount = 0;
    uint32_t rowCount = 0;
    uint32_t width = 0;
    uint8_t bitOrder = 0;
    uint8_t coding = 0;
    uint8_t paperSize = 0;
    uint8_t flags = 0;
    // The lines between two page starts (the stream's start, and the
    // segments that begin a page); of several pages, the middle length.
    uint32_t longestSegment = 0;
    uint16_t yResolution = 0;
    // Segments in each conversion page (written by the raw fax reader).
    std::array<uint32_t, kSegmentPageTableSize> pageTable{};

    std::array<uint8_t, kSegmentIndexHeaderSize> Bytes() const;
    static SegmentIndexHeader FromBytes(const uint8_t* bytes);
};

// SegmentRecord::flags
inline constexpr uint8_t kSegmentStartsPage = 1;   // a seam (RTC, EOFB, a new page's first line) lies before it
inline constexpr uint8_t kSegmentStandsAlone = 2;  // its first line decodes without the line before it
inline constexpr uint8_t kSegmentDamaged = 4;      // its coded bits are not all the rows it holds

// Positions are a byte and the bit in it, in reading order.
struct SegmentRecord {
    uint32_t start = 0;
    uint32_t last = 0;
    uint32_t lines = 0;
    uint8_t startBit = 0;
    uint8_t lastBit = 0;
    uint8_t flags = 0;

    std::array<uint8_t, kSegmentRecordSize> Bytes() const;
    static SegmentRecord FromBytes(const uint8_t* bytes);
    static SegmentRecord From(const RawSegment& segment);
};

// Damaged lines a raw decoding dropped: `lines` of them, with no good line
// between, just before the PageFile's row `row` (its row count when they
// came after the last good line).
struct RawDrop {
    uint32_t row = 0;
    uint32_t lines = 0;
};

// A raw decoding's sink that writes the two files.
class RawScratchFiles final : public RawLineSink {
public:
    // Makes both files, empty; false when either cannot be made.
    bool Create(const std::string& pagePath, const std::string& indexPath);

    // The damaged lines dropped, in row order, when set.
    std::vector<RawDrop>* drops = nullptr;

    bool Begin(const BilevelPage& description, uint8_t coding) override;
    bool Row(const uint8_t* row, size_t bytes) override;
    void Segment(const RawSegment& segment) override;
    void Dropped(int64_t row, int64_t lines) override;
    void Finish(const RawStreamEnd& end) override;

private:
    bool WritePageHeader();
    bool WriteIndexHeader();

    std::string indexPath_;
    FileHandle pageFile_;
    FileHandle indexFile_;
    BilevelPage header_;
    SegmentIndexHeader index_;
    int64_t rows_ = 0;
    int64_t maxRows_ = 0;
};

// The raw decodings of codec/RawStream.h into the two files at these
// paths, made afresh (empty when nothing is found); -1 also when a file
// cannot be made. `drops` gets the damaged lines dropped, in row order.
int DecodeRawStreamToFiles(const uint8_t* data, int32_t size, const std::string& pageFilePath,
                           const std::string& indexFilePath, const RawStreamSettings& settings,
                           CodingGuess* guess = nullptr, std::vector<RawDrop>* drops = nullptr);
int DecodeRawG3ToFiles(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                       uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);
int DecodeRawG4ToFiles(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                       uint16_t threshold, uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);

// Guesses the vertical resolution from the pages' length (the lines
// between two page starts; of several pages the middle length) and stores
// it and that length in the index header. A page up to 3 % over a paper's
// length at a resolution keeps that resolution: producers write A4 as 1146
// or 2292 lines, not 1144 or 2288. 0; -1 when the file cannot be opened;
// -2 when it lists no segment (the resolution stays).
int SetResolutionFromSegments(const std::string& indexFilePath, uint16_t& yResolution);

// The resolution a page of `lines` lines on `paperSize` paper has, by the
// rule above; `otherwise` for a paper size the table does not know.
uint16_t ResolutionForPageLength(uint8_t paperSize, uint32_t lines, uint16_t otherwise);

}  // namespace quillon
