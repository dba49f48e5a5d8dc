// Reader for APRO APF files: a 64-byte file header, then a chain of pages,
// each a 16-byte page header and Group 3 1D data stored least significant
// bit first, whose lines may each be preceded by a two-byte word. The
// next page follows right after a page's data. Conversion decodes every
// page and packs it with PackBits.
#pragma once

#include <array>
#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

inline constexpr uint32_t kApfFileHeaderSize = 64;
inline constexpr uint32_t kApfPageHeaderSize = 16;
// The most rows a page may hold.
inline constexpr int32_t kApfHeightLimit = 3000;

// Page header flag bits.
inline constexpr uint8_t kApfFine = 0x01;      // 200 lines per inch instead of 100
inline constexpr uint8_t kApfWide = 0x02;      // 2048 pixels instead of 1728
inline constexpr uint8_t kApfPrefixed = 0x04;  // a two-byte word before every line

class ApfReader : public FaxFormatReader {
public:
    // 0; -1 without a file; -2 when the file header cannot be read, -3 when
    // it does not start with "APF10" (the file is closed in both cases).
    int CheckSignature();
    // Walks the page chain as far as the header's page count and the file
    // go; none closes the file.
    uint16_t CountPages();
    // Reads page `index`'s header and data; sets fine, wide and prefixed.
    // 0; -1 when the page is not listed; -2 when its header cannot be read.
    int ReadPageData(int index);
    // A page that is not listed leaves `page` as it was; one whose header
    // cannot be read leaves it empty.
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kApfFileHeaderSize> fileHeader{};
    uint8_t fine = 0;
    uint8_t wide = 0;
    uint8_t prefixed = 0;
};

static_assert(FaxReader<ApfReader>);

}  // namespace quillon
