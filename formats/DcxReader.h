// Reader for DCX files: a four-byte magic, a table of page offsets, then
// one PCX image per page with its rows run-length coded. Pages are decoded
// straight into the page raster; conversion packs the decoded rows with
// PackBits, since there is no CCITT data to copy. Only a PCX page of 1 bit
// per pixel in one plane is a fax page; grey and colour pages give no page
// and leave a page problem that names their depth.
#pragma once

#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"
#include "container/TiffWriter.h"

namespace quillon {

// The 32-bit value a DCX file starts with (bytes B1 68 DE 3A).
inline constexpr uint32_t kDcxMagic = 987654321;
inline constexpr uint32_t kPcxHeaderSize = 128;
// A page header may promise a raster of this size whatever its data
// holds, so that truncated pages of every fax size still open; beyond it
// the raster must be within kPcxMostExpansion times the page's bytes (a
// whole page packs to no less than 1/31.5 of its raster: 63 bytes per run
// code of two bytes).
inline constexpr int64_t kPcxRasterFloor = int64_t{4} << 20;
inline constexpr int64_t kPcxMostExpansion = 64;
// DecodePcx's result for a page of more than one bit per pixel or plane.
inline constexpr int kPcxNotBilevel = -2;

class DcxReader : public FaxFormatReader {
public:
    // 0; -1 without a file; -2 when the magic cannot be read, -3 when it is
    // wrong (the file is closed in both cases).
    int CheckSignature();
    // The pages listed in the offset table; none closes the file.
    uint16_t CountPages();
    // 0; -1 when page `index` is not listed; -2 when its bytes cannot be read.
    int ReadPageData(int index);
    // Decodes the PCX page in `data`. 0; kPcxNotBilevel when it is not 1
    // bit per pixel in one plane; -1 when its header describes no usable
    // raster or the raster cannot be had. The page is empty unless 0.
    int DecodePcx(BilevelPage& page);
    // A page that is not listed leaves `page` as it was; one that cannot be
    // read or decoded leaves it empty, and one that is not bilevel also
    // leaves a page problem naming its depth.
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);
};

// Writes a decoded page that has a raster as one TIFF page: the pixels are
// inverted so that black is 1 and packed with PackBits, or written as they
// are when packing would not shrink them. The TIFF width is the stride in
// bits. Shared by the families whose pages are decoded for conversion.
void WriteDecodedTiffPage(TiffWriter& writer, BilevelPage& page, uint16_t index, uint16_t pageCount);

// The page holds rows that can be written out.
bool DecodedPageHasRows(const BilevelPage& page);

static_assert(FaxReader<DcxReader>);

}  // namespace quillon
