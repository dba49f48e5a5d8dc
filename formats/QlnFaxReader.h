// Reader for QLN-FAX files (.qln), this program's own container: a chain of
// pages, each a 64-byte header stating the page's size, coding, bit order
// and resolutions, followed by the page's coded data. Conversion copies each
// page's coded data under the coding its header states.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

class QlnFaxReader : public FaxFormatReader {
public:
    static constexpr uint32_t kPageHeaderSize = 64;
    static constexpr int32_t kDefaultWidth = 1728;
    static constexpr int32_t kDefaultHeight = 4576;

    // 0 when a whole page header lies at `offset` and starts with "QLN-FAX";
    // -2 otherwise; -1 without a file. The header read is in pageHeader.
    int CheckPageHeader(uint32_t offset);
    // Walks the chain of page headers into the page table; the file stays
    // open even when it holds no page.
    uint16_t CountPages();
    // Reads page `index`'s header and coded data: the stated length, cut
    // at the end of the file and at the next listed page. 0, or -1 without
    // a file or for an index that is not listed, -2 when the data cannot be
    // read.
    int ReadPageData(int index);
    // Decodes page `index` as its header describes it. Without a file
    // nothing changes; otherwise a page that cannot be read or decoded
    // leaves `page` empty, with a note of why (PageProblem).
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kPageHeaderSize> pageHeader{};
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;

private:
    // Fields of pageHeader, with the defaults for 0.
    int32_t Width() const;
    int32_t Height() const;
    uint8_t BitOrderByte() const { return pageHeader[26]; }
    uint8_t Coding() const { return pageHeader[27]; }
    // Decodes `data` as pageHeader describes it; -1 for codings the
    // decoder does not read.
    int DecodeData(BilevelPage& page) const;
    std::string CodingName() const;
    // Empty, or why page `index` gives no page.
    std::string LoadDecoded(int index, BilevelPage& page);
    // The ImageLength a conversion writes for the page in hand.
    uint32_t TiffHeight() const;
};

static_assert(FaxReader<QlnFaxReader>);

}  // namespace quillon
