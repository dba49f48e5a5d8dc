// The PackBits encoder (TIFF compression 32773) for pages that are decoded
// from their source and written packed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon {

// Packs `length` input bytes row by row: pieces of `rowBytes` (the last may
// be shorter), each packed on its own so that no run crosses a row. Returns
// the total output length, or -1 when `capacity` would overflow or the
// arguments describe no buffer (rowBytes 0, a null pointer with bytes).
// Every code is written only while at least 3 bytes of room remain, so a
// buffer sized to the exact packed length is not enough.
int64_t PackBitsRows(const uint8_t* input, size_t length, uint8_t* output, size_t capacity, size_t rowBytes);

}  // namespace quillon
