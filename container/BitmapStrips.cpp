/*
 * Turns one strip of raw or PackBits rows into a one-bit-per-pixel page. Both decoders have
 * PrepareBitmapPage set up the page and its zeroed raster, fill that from the data, complement it
 * where white is 0, and finish with ClearPagePadding. Bits stored in reverse are put right after
 * copying raw rows, but before unpacking packed ones. Data too short for the raster is not a
 * failure.
 */
#include "container/BitmapStrips.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/FaxDecoder.h"
#include "codec/Limits.h"

namespace quillon {

namespace {

// Sets the fields of a bitmap page and gives it a zeroed raster.
bool PrepareBitmapPage(const BitmapStripFormat& f, uint32_t length, uint8_t coding, BilevelPage& page) {
    ResetPage(page);
    if (!IsAcceptablePageSize(f.width, f.rows)) return false;
    page.width = f.width;
    page.height = f.rows;
    // Rows are padded to whole bytes: a width of 1729 gives (1729 + 7) / 8 = 217 bytes, the last
    // holding one pixel.
    page.stride = (f.width + 7) / 8;
    page.planes = 1;
    page.bitsPerPixel = 1;
    page.codedSize = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
    const PaperAndResolution paper = WidthToPaper(f.width);
    page.paperSize = paper.paperSize;
    page.xResolution = paper.xResolution;
    page.yResolution = 100;
    page.resolutionUnit = 2;
    page.bitOrder = static_cast<uint8_t>(f.fillOrder);
    page.coding = coding;
    // After the complement for photometric 0 the rows hold white as 1 bits,
    // and with photometric 1 (white is 1) they already do.
    page.pixelSense = kWhiteIsOne;
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(page.stride) * static_cast<size_t>(f.rows));
    if (!page.pixels) {
        ResetPage(page);
        return false;
    }
    return true;
}

void Complement(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

void Reverse(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = kBitReversal[p[i]];
}

}  // namespace

bool DecodeUncompressedStrip(const uint8_t* data, uint32_t length, const BitmapStripFormat& f, BilevelPage& page) {
    if (!PrepareBitmapPage(f, length, kCodingUncompressed, page)) return false;
    const size_t copied = std::min<size_t>(length, page.pixels.size());
    uint8_t* out = page.pixels.data();
    if (copied > 0) std::memcpy(out, data, copied);
    if (f.photometric == 0) Complement(out, copied);
    if (f.fillOrder != 1) Reverse(out, copied);
    // Must follow Complement, which flips whole bytes and so also the unused bits at the end of
    // each row.
    ClearPagePadding(page);
    return true;
}

size_t UnpackBits(const uint8_t* in, size_t length, uint8_t* out, size_t capacity) {
    size_t i = 0;
    size_t o = 0;
    while (i < length && o < capacity) {
        // The header is read as signed: 0 to 127 announces that many plus one literal bytes, -1 to
        // -127 repeats the next byte 1 - header times, and -128 is skipped. So 0xFE is -2 and
        // gives 3 copies.
        const int header = static_cast<int8_t>(in[i++]);
        if (header >= 0) {
            const size_t n = std::min({static_cast<size_t>(header) + 1, length - i, capacity - o});
            std::memcpy(out + o, in + i, n);
            // Advances by the full count even when n was cut short; either the input or the output
            // is then used up, and the loop ends.
            i += static_cast<size_t>(header) + 1;
            o += n;
        } else if (header != -128) {
            if (i >= length) break;
            const size_t n = std::min(static_cast<size_t>(1 - header), capacity - o);
            std::memset(out + o, in[i++], n);
            o += n;
        }
    }
    return o;
}

size_t UnpackedLength(const uint8_t* in, size_t length, size_t capacity) {
    size_t i = 0;
    size_t o = 0;
    while (i < length && o < capacity) {
        const int header = static_cast<int8_t>(in[i++]);
        if (header >= 0) {
            o += std::min({static_cast<size_t>(header) + 1, length - i, capacity - o});
            i += static_cast<size_t>(header) + 1;
        } else if (header != -128) {
            // The bounds and advances must stay in step with UnpackBits, or the two results would
            // differ.
            if (i++ >= length) break;
            o += std::min(static_cast<size_t>(1 - header), capacity - o);
        }
    }
    return o;
}

bool DecodePackBitsStrip(const uint8_t* data, uint32_t length, const BitmapStripFormat& f, BilevelPage& page) {
    if (!PrepareBitmapPage(f, length, kCodingPackBits, page)) return false;
    std::vector<uint8_t> reversed;
    // The headers are reversed along with the pixels, so the bits are turned before unpacking, in
    // a copy because the input is const.
    if (f.fillOrder != 1) {
        try {
            reversed.assign(data, data + length);
        } catch (const std::bad_alloc&) {
            ResetPage(page);
            return false;
        }
        Reverse(reversed.data(), length);
        data = reversed.data();
    }
    UnpackBits(data, length, page.pixels.data(), page.pixels.size());
    // Covers the whole raster, so with photometric 0 any bytes the data did not reach become 1
    // bits, which is white.
    if (f.photometric == 0) Complement(page.pixels.data(), page.pixels.size());
    ClearPagePadding(page);
    return true;
}

}  // namespace quillon
