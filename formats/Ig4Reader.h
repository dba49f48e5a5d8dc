// Reader for Image Systems IG4 files: one page of Group 4 data in strips,
// stored least significant bit first and described by a trailer at the
// end of the file that points to an image block and a strip table. The
// strips are decoded one by one and stacked; conversion copies them
// unchanged into a multi-strip TIFF page.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/FaxReader.h"
#include "container/TiffOutput.h"

namespace quillon {

class Ig4Reader : public FaxFormatReader {
public:
    static constexpr uint32_t kTrailerBytes = 336;
    static constexpr uint32_t kImageBlockBytes = 208;
    static constexpr uint32_t kStripTableBytes = 272;
    // The strip table has room for this many offsets after its 8-byte head.
    static constexpr uint16_t kMaxStrips = (kStripTableBytes - 8) / 4;

    // 0; -1 without a file; -2 when the trailer cannot be read; -3 when
    // its mark is wrong; -4 when the image block and -5 when the strip
    // table cannot be read (or it lists no strip, or more than it holds);
    // -6 when the byte count array cannot be had. Any failure closes the
    // file.
    int CheckSignature();
    uint16_t CountPages() { return 1; }
    // Strip `strip` into `data`, its length noted in stripByteCounts. 0;
    // -1 when its offset is 0; -2 when it cannot be read; -3 when it does
    // not end after it starts or runs past the end of the file.
    int ReadStripData(uint16_t strip);
    // The file has one page: the index is not looked at.
    void LoadPage(int index, BilevelPage& page);
    void WriteTiff(TiffOutput& output, uint16_t pageCount);

    uint16_t stripCount() const { return stripCount_; }
    uint16_t rowsPerStrip() const { return rowsPerStrip_; }

    std::array<uint8_t, kTrailerBytes> trailer{};
    std::array<uint8_t, kStripTableBytes> stripTable{};
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> stripByteCounts;
    uint16_t orientation = 6;  // 7 when the image block starts with "MM"

private:
    struct Extent {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    void Forget();
    // Where strip `strip` lies: from its offset to the next strip's, the
    // last one to the image block. 0, or the ReadStripData failure code.
    int StripExtent(uint16_t strip, Extent& extent) const;
    // Strips from the first up to the first one that cannot be read.
    uint16_t ReadableStrips(uint64_t& codedBytes) const;

    uint32_t imageBlockOffset_ = 0;
    uint16_t stripCount_ = 0;
    uint16_t rowsPerStrip_ = 0;
};

static_assert(FaxReader<Ig4Reader>);

}  // namespace quillon
