// Reader for raw CCITT streams with no header at all, as fax modems and
// fax servers leave them. The whole stream is detected and decoded once
// into a PageFile and a SegmentIndexFile; pages end at the stream's own
// seams (RTC, EOFB, a new page's first line), and a stretch that no seam
// divides is cut by the page length the resolution gives. Conversion
// copies a page's coded bits where they decode on their own into the rows
// the viewer shows, and codes the rows afresh where they do not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/CodingGuess.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"
#include "formats/RawScratchFiles.h"

namespace quillon {

struct RawPageBits {
    uint32_t length = 0;  // bytes
    uint32_t lines = 0;
};

// One viewer (and conversion) page: rows of the PageFile, and the
// segments those rows lie in.
struct RawPage {
    uint32_t firstRow = 0;
    uint32_t rows = 0;
    uint32_t firstSegment = 0;
    uint32_t segments = 0;
    bool wholeSegments = false;  // it begins and ends where segments do
    bool standsAlone = false;    // its first line decodes without the line before it
    bool damaged = false;        // one of its segments holds a row its coded bits do not give
    bool startsOnAByte = false;  // its first segment starts at bit 0 of a byte
};

class RawFaxReader : public FaxFormatReader {
public:
    // 0, or -1 for an empty file (which is then closed).
    int ReadWholeFile();
    // Finds the coding of the stream and decodes it into the two files;
    // the decoding's result (not negative on success), or -1.
    int Detect(uint8_t bitOrder, uint8_t nonStandardWidth);
    // 0, or -1 when the PageFile cannot be read.
    int ReadPageHeader(const std::string& path, BilevelPage& page);
    uint32_t SetLinesPerPage(uint8_t paperSize, uint16_t yResolution);
    uint16_t CountPages();
    void LoadPage(int index, BilevelPage& page);
    // The pages for `linesPerPage` rows where no seam cuts; writes the
    // number of segments each page touches into the index's page table
    // and returns the number of pages.
    int GroupSegments(uint32_t linesPerPage);
    // The coded bits of the segments of page `page`, joined, appended to
    // `output`; the bits outside the segments become zero fill.
    RawPageBits ReadPageBits(int page, std::vector<uint8_t>& output);
    void WriteTiff(TiffOutput& output, const BilevelPage& page);
    // The pages as CountPages or GroupSegments last made them.
    const std::vector<RawPage>& pages() const { return pages_; }

    uint32_t totalRows = 0;
    uint32_t linesPerPage = 0;
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    int16_t minWidth = 1728;
    uint8_t rawFaxFile = 0;
    std::string pageFilePath;
    std::string segmentFilePath;
    CodingGuess guess;

private:
    void BuildPages();
    bool CopyIsSound(const RawPage& page, uint8_t coding) const;
    bool AppendCopiedPage(TiffWriter& writer, int index, const BilevelPage& page);
    bool AppendEncodedPage(TiffWriter& writer, int index, const BilevelPage& page);

    std::vector<RawPage> pages_;
    // The damaged lines the decoding dropped, in row order.
    std::vector<RawDrop> drops_;
    PageDamage DamageOf(const RawPage& page) const;
    uint8_t indexFlags_ = 0;
};

// Rows per viewer page for a paper size and vertical resolution.
uint32_t RawLinesPerPage(uint8_t paperSize, uint16_t yResolution);

// How a stretch of `rows` rows that no seam divides becomes pages of about
// `linesPerPage` rows: slices of that length, the last one shorter, or,
// when the stretch is some number of pages each up to 3 % longer than
// that (producers write A4 as 1146 or 2292 lines), pages of equal length.
std::vector<uint32_t> SplitStretch(uint32_t rows, uint32_t linesPerPage);

static_assert(FaxReader<RawFaxReader>);

}  // namespace quillon
