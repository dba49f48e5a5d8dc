// Decoders for the two byte-oriented TIFF strip forms: uncompressed rows
// and PackBits-packed rows. Both fill a page of `rows` rows of `width`
// pixels whose white pixels are 1 bits.
#pragma once

#include <cstdint>

#include "codec/BilevelPage.h"

namespace quillon {

struct BitmapStripFormat {
    int photometric = 0;  // 0: the data has white as 0 bits, so it is complemented
    int fillOrder = 1;    // not 1: the bits of each byte come reversed
    int32_t width = 0;
    int32_t rows = 0;
};

// false when the raster is refused or cannot be allocated (the page is then empty).
bool DecodeUncompressedStrip(const uint8_t* data, uint32_t length, const BitmapStripFormat& format, BilevelPage& page);
bool DecodePackBitsStrip(const uint8_t* data, uint32_t length, const BitmapStripFormat& format, BilevelPage& page);

// TIFF PackBits unpacking into a buffer of `capacity` bytes; the bytes written.
size_t UnpackBits(const uint8_t* in, size_t length, uint8_t* out, size_t capacity);
// The bytes UnpackBits would write, without writing them.
size_t UnpackedLength(const uint8_t* in, size_t length, size_t capacity);

}  // namespace quillon
