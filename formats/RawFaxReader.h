// Reader for raw CCITT streams with no header at all, as fax modems and
// fax servers leave them. The whole stream is detected and decoded once
// into a PageFile and a SegmentIndexFile; the viewer gets fixed-length
// slices of the decoded rows, and conversion cuts the stream's own coded
// bits at segment boundaries, so nothing is re-encoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "document/FaxFormatReader.h"
#include "document/TiffOutput.h"

namespace quillon {

struct RawPageBits {
    uint32_t length = 0;  // bytes
    uint32_t lines = 0;
};

class RawFaxReader : public FaxFormatReader {
public:
    // 0, or -1 for an empty file (which is then closed).
    int ReadWholeFile();
    // Runs the raw Group 3 and Group 4 drivers in the reader's order; the
    // first result that is not negative, else the last one.
    int Detect(uint8_t bitOrder, uint8_t nonStandardWidth);
    // 0, or -1 when the PageFile cannot be read.
    int ReadPageHeader(const std::string& path, BilevelPage& page);
    uint32_t SetLinesPerPage(uint8_t paperSize, uint16_t yResolution);
    uint16_t CountPages();
    void LoadPage(int index, BilevelPage& page);
    // Conversion pages: runs of whole segments; writes the index's page table.
    int GroupSegments(uint32_t linesPerPage);
    // The coded bits of conversion page `page`, appended to `output`.
    RawPageBits ReadPageBits(int page, std::vector<uint8_t>& output);
    void WriteTiff(TiffOutput& output, const BilevelPage& page);

    uint32_t totalRows = 0;
    uint32_t linesPerPage = 0;
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    int16_t minWidth = 1728;
    uint8_t rawFaxFile = 0;
    std::string pageFilePath;
    std::string segmentFilePath;
};

// Rows per viewer page for a paper size and vertical resolution.
uint32_t RawLinesPerPage(uint8_t paperSize, uint16_t yResolution);

}  // namespace quillon
