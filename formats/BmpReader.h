// Reader for black-and-white bitmap files: one page of uncompressed 1-bit
// rows, bottom row first (or top row first when the height is negative).
// The rows are copied into a page, black as black whatever the order of
// the two colours in the bitmap's table, and convert to an uncompressed
// TIFF page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

inline constexpr size_t kBmpFileHeaderSize = 14;

class BmpReader : public FaxFormatReader {
public:
    // 0; -1 without a file; -2 when 14 bytes cannot be read, -3 when the
    // type is not "BM" (the file is closed on either).
    int CheckSignature();
    // Always 1.
    uint16_t CountPages() { return 1; }
    // The one page (the index is ignored). Without a file nothing
    // changes; otherwise `page` is cleared and stays empty unless the file
    // holds an uncompressed 1-bit bitmap of a size a page can have.
    void LoadPage(int index, BilevelPage& page);
    // The page's rows uncompressed, as the viewer holds them.
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    std::array<uint8_t, kBmpFileHeaderSize> fileHeader{};

private:
    struct Bitmap;
    bool ReadBitmapHeader(Bitmap& bitmap);
    bool ColourOneIsLight(const Bitmap& bitmap);
    void ReadRows(const Bitmap& bitmap, bool invert, BilevelPage& page);
};

static_assert(FaxReader<BmpReader>);

}  // namespace quillon
