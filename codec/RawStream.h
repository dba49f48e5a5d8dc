// Decoding a whole raw fax stream at once: detection, then every good line
// as a row of a PageFile, and the runs of consecutive good lines
// (segments) with the bit positions where they start and end in a
// SegmentIndexFile, from which pages are cut later.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/CodingGuess.h"
#include "codec/FaxDecoder.h"
#include "codec/Limits.h"

namespace quillon {

// PageFile: a 37-byte page record (height = the rows that follow), then
// the rows. SegmentIndexFile: this header, then SegmentRecords.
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

// Positions are bit addresses in reading order: byte * 8 + bit.
struct SegmentRecord {
    uint32_t start = 0;
    uint32_t last = 0;
    uint32_t lines = 0;
    uint8_t startBit = 0;
    uint8_t lastBit = 0;
    uint8_t flags = 0;

    std::array<uint8_t, kSegmentRecordSize> Bytes() const;
    static SegmentRecord FromBytes(const uint8_t* bytes);
};

// Damaged lines a raw decoding dropped: `lines` of them, with no good line
// between, just before the PageFile's row `row` (its row count when they
// came after the last good line).
struct RawDrop {
    uint32_t row = 0;
    uint32_t lines = 0;
};

struct RawStreamSettings {
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    uint8_t bitOrder = kBitOrderAuto;
    uint8_t nonStandard = 1;
    int16_t minWidth = 1728;
    uint8_t noFlags = 0;  // Group 4 data carries no flag runs
    uint8_t pixelSense = kWhiteIsOne;
};

// The coding of the whole stream found by evidence (CodingGuess.h), then
// every good line decoded into the two files. Pages end at the stream's
// seams: an RTC, an EOFB, and a Group 4 line that decodes only as the
// first line of a new page. -1 when a file cannot be made, memory runs
// out or nothing is found; otherwise the decoding step's result (the
// number of damaged lines, or for Group 4 -11/-12), which is success when
// not negative. `guess` gets what was found, `drops` the damaged lines
// dropped, in row order.
int DecodeRawStream(const uint8_t* data, int32_t size, const std::string& pageFilePath,
                    const std::string& indexFilePath, const RawStreamSettings& settings, CodingGuess* guess = nullptr,
                    std::vector<RawDrop>* drops = nullptr);

// The same, Group 3 or Group 4 only, on the decoder's data with one bit
// order (0: both).
int DecodeRawG3(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);
int DecodeRawG4(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                uint16_t threshold, uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);

// Guesses the vertical resolution from the pages' length (the lines
// between two page starts; of several pages the middle length) and stores
// it and that length in the index header. A page up to 3 % over a paper's length at a resolution keeps
// that resolution: producers write A4 as 1146 or 2292 lines, not 1144 or
// 2288. 0; -1 when the file cannot be opened; -2 when it lists no segment
// (the resolution stays).
int SetResolutionFromSegments(const std::string& indexFilePath, uint16_t& yResolution);

// The resolution a page of `lines` lines on `paperSize` paper has, by the
// rule above; `otherwise` for a paper size the table does not know.
uint16_t ResolutionForPageLength(uint8_t paperSize, uint32_t lines, uint16_t otherwise);

}  // namespace quillon
