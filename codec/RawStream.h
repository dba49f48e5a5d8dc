// Decoding a whole raw fax stream at once: detection, then every good line
// as a row of a PageFile, and the runs of consecutive good lines
// (segments) with the bit positions where they start and end in a
// SegmentIndexFile, from which pages are cut later.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codec/FaxDecoder.h"

namespace quillon {

// PageFile: a 37-byte page record (height = the rows that follow), then
// the rows. SegmentIndexFile: this header, then SegmentRecords.
inline constexpr size_t kSegmentIndexHeaderSize = 4120;
inline constexpr size_t kSegmentRecordSize = 14;
// One page table entry for every page a walk may give.
inline constexpr int kSegmentPageTableSize = kMaxPagesWalked;


struct SegmentIndexHeader {
    uint32_t recordCount = 0;
    uint32_t rowCount = 0;
    uint32_t width = 0;
    uint8_t bitOrder = 0;
    uint8_t coding = 0;
    uint8_t paperSize = 0;
    uint32_t longestSegment = 0;
    uint16_t yResolution = 0;
    // Segments in each conversion page (written by the raw fax reader).
    std::array<uint32_t, kSegmentPageTableSize> pageTable{};

    std::array<uint8_t, kSegmentIndexHeaderSize> Bytes() const;
    static SegmentIndexHeader FromBytes(const uint8_t* bytes);
};

// Positions are bit addresses in reading order: byte * 8 + bit.
struct SegmentRecord {
    uint32_t start = 0;
    uint32_t last = 0;
    uint32_t lines = 0;
    uint8_t startBit = 0;
    uint8_t lastBit = 0;

    std::array<uint8_t, kSegmentRecordSize> Bytes() const;
    static SegmentRecord FromBytes(const uint8_t* bytes);
};

// Detection (Group 3 1D, then 2D; standard widths first, then with
// `nonStandard` widths above `minWidth`) and decoding into the two files.
// -1 when a file cannot be made, memory runs out or nothing is detected;
// otherwise the decoding step's result (the number of damaged lines, or
// for Group 4 -11/-12 as described there), which is success when not
// negative.
int DecodeRawG3(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);
int DecodeRawG4(FaxDecoder& decoder, const std::string& pageFilePath, const std::string& indexFilePath,
                uint16_t threshold, uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth);

// Guesses the vertical resolution from the longest segment and stores it
// and that length in the index header. 0; -1 when the file cannot be
// opened; -2 when it lists no segment (the resolution stays).
int SetResolutionFromSegments(const std::string& indexFilePath, uint16_t& yResolution);

}  // namespace quillon
