// Reader for WinFax files (.fxd, .fxm, .fxr, .fxs): a chain of pages, each
// a 128-byte header followed by the page's coded data, Group 3 1D or Group 4,
// least significant bit first. Conversion copies each page's coded data.
#pragma once

#include <array>
#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

class WinFaxReader : public FaxFormatReader {
public:
    static constexpr uint32_t kPageHeaderSize = 128;
    static constexpr int32_t kDefaultWidth = 1728;
    static constexpr int32_t kDefaultHeight = 3432;

    // 0 when a whole page header lies at `offset` and starts with 0x0B 0x23;
    // -2 otherwise; -1 without a file. The header read is in pageHeader.
    int CheckPageHeader(uint32_t offset);
    // Walks the chain of page headers into the page table. A file whose
    // first header is not a page header is closed.
    uint16_t CountPages();
    // Reads page `index`'s header and coded data: the stated length, cut
    // at the end of the file and at the next listed page. 0, or -1 without
    // a file or for an index that is not listed, -2 when the data cannot be
    // read.
    int ReadPageData(int index);
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kPageHeaderSize> pageHeader{};
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;

private:
    // Fields of pageHeader, with the defaults for 0.
    int32_t Width() const;
    int32_t Height() const;
    bool IsGroup4() const { return pageHeader[7] != 0; }
    uint64_t NextPageOffset() const;
    // Decodes `data` as pageHeader describes it.
    int DecodeData(BilevelPage& page) const;
    // The ImageLength a conversion writes for the page in hand.
    uint32_t TiffHeight() const;
};

static_assert(FaxReader<WinFaxReader>);

}  // namespace quillon
