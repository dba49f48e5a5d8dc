// Reader for CALS Type 1 raster files: a 2048-byte text header of sixteen
// 128-byte records ("keyword: value", padded with spaces), then one page
// of Group 4 data to the end of the file. The header gives the page size
// and density; conversion copies the coded data unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

inline constexpr uint32_t kCalsHeaderSize = 2048;

class CalsReader : public FaxFormatReader {
public:
    // Reads the header and its numbers. 0; -1 without a file; -2 when the
    // page size or density is missing or 0 (the file is then closed).
    int CheckSignature();
    // A CALS file holds one page; the page table is not used.
    uint16_t CountPages() { return 1; }
    // The coded page after the header into `data`. 0, or -1 when it cannot
    // be read.
    int ReadPageData();
    // The index is ignored. A page that cannot be read or decoded leaves
    // `page` empty.
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kCalsHeaderSize> header{};
    uint32_t pixelsPerLine = 0;             // first number of "rpelcnt"
    uint32_t lineCount = 0;                 // second number of "rpelcnt"
    std::array<uint32_t, 2> orientation{};  // "rorient", read but not applied
    uint32_t rasterType = 0;                // "rtype", read but not used
    uint32_t density = 0;                   // "rdensty", dots per inch both ways
};

static_assert(FaxReader<CalsReader>);

}  // namespace quillon
