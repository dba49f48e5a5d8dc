// Reader for Bitware BFX fax files: a 2048-byte header holding a table of
// up to 127 page records (size, data length, data offset), then the coded
// pages. The header does not say how a page is coded, so every page is
// detected in memory before it is decoded; conversion copies the coded
// bytes of each page unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"
#include "formats/PageCache.h"

namespace quillon {

inline constexpr size_t kBitwareHeaderSize = 2048;
inline constexpr uint16_t kBitwareMaxPages = 127;

class BitwareReader : public FaxFormatReader {
public:
    // The document copies its detection settings into threshold and
    // flagNum before every page load.
    static constexpr bool detectsPages = true;

    // 0; -1 without a file; -2 when the header cannot be read, -3 when it
    // does not start with "BIT  FAX" (the file is closed on either).
    int CheckSignature();
    // The header's page count cut to 127; no page closes the file.
    uint16_t CountPages();
    // 0 with the page's coded bytes in `data`; -1 for an index outside the
    // pages or a record with data offset 0; -2 when the bytes cannot be had.
    int ReadPageData(int index);
    // Detects and decodes page `index`. Without a file nothing changes;
    // otherwise a page that cannot be read, detected or decoded leaves
    // `page` empty, with a note of why (PageProblem).
    void LoadPage(int index, BilevelPage& page);
    // Every page that decodes, its coded bytes copied unchanged.
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kBitwareHeaderSize> fileHeader{};
    uint16_t threshold = 50;
    uint8_t flagNum = 3;

private:
    struct PageRecord {
        uint16_t width;
        uint16_t height;
        uint32_t dataLength;
        uint32_t dataOffset;
    };
    uint16_t HeaderPageCount() const;
    PageRecord Record(int index) const;
    uint16_t VerticalResolution() const;
    std::string RecordProblem(int index) const;
    // Empty, or why page `index` gives no page.
    std::string LoadDetected(int index, BilevelPage& page);

    PageCache cache_;
};

static_assert(FaxReader<BitwareReader>);

}  // namespace quillon
