// Reader for QuickLink fax files (.qfx): a fixed 1532-byte header with a
// table of up to 375 page offsets, then the pages' coded data. The header
// does not say how a page is coded, so every page's coding, bit order and
// width are found by trial decoding before it is decoded. Conversion copies
// each page's coded data under what detection found.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"
#include "formats/PageCache.h"

namespace quillon {

class QuickLinkReader : public FaxFormatReader {
public:
    static constexpr uint32_t kFileHeaderSize = 1532;
    static constexpr int kMaxPages = 375;

    // The document copies its detection settings into threshold and
    // flagNum before every page load.
    static constexpr bool detectsPages = true;

    // 0; -1 without a file; -2 (the file closed) when the file does not
    // start with a whole header beginning "QLIIFAX" and a zero byte.
    int CheckSignature();
    // The header's page count, cut to 375 (the header is changed too).
    uint16_t CountPages();
    // Reads page `index`'s coded data, up to the nearest page start after
    // it or the end of the file. 0; -1 for an index of 375 or more, an
    // offset of 0 or one at or past the end of the file; -2 when the data
    // cannot be read.
    int ReadPageData(int index);
    // Detects and decodes page `index`. Without a file nothing changes;
    // otherwise a page that cannot be read, detected or decoded leaves
    // `page` empty, with a note of why (PageProblem).
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kFileHeaderSize> fileHeader{};
    uint16_t threshold = 50;
    uint8_t flagNum = 3;

private:
    uint16_t PageCount() const;
    uint32_t PageOffset(int index) const;
    uint32_t PageEnd(uint32_t start) const;
    uint16_t YResolution() const;
    int32_t HeightLimit(int index) const;
    std::string DataProblem(int index) const;
    // Empty, or why page `index` gives no page.
    std::string LoadDetected(int index, BilevelPage& page);

    PageCache cache_;
};

static_assert(FaxReader<QuickLinkReader>);

}  // namespace quillon
