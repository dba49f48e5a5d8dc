// The decoded fax page: a 1-bit raster plus the facts about the data it
// came from, and the whole-page operations (flip, mirror, invert).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "codec/PageTerms.h"

namespace quillon {

// The display name of a coding; codes outside the table read "Unknown".
std::string_view PageCodingName(int coding);

// The nine page widths of ITU-T T.4, in the order the standard lists them
// (A4, B4, A3 at 8, 12 and 16 dots/mm).
inline constexpr std::array<int32_t, 9> StandardWidths = {1728, 2048, 2432, 2592, 3072, 3648, 3456, 4096, 4864};

bool IsStandardWidth(int32_t width);

struct PaperAndResolution {
    uint8_t paperSize;
    uint16_t xResolution;
};

// Paper size and horizontal resolution implied by a row width.
PaperAndResolution WidthToPaper(int32_t width);

// Owning pixel buffer that remembers its size, so that page operations can
// refuse a height and stride that promise more bytes than were allocated.
class PixelBuffer {
public:
    PixelBuffer() = default;
    // Zero-filled buffer of `bytes` bytes; empty on failure or for 0 bytes.
    static PixelBuffer Allocate(size_t bytes);
    // The same, not filled: for a writer that writes or clears every byte.
    static PixelBuffer AllocateUnfilled(size_t bytes);

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    explicit operator bool() const { return bytes_ != nullptr; }
    void reset() {
        bytes_.reset();
        size_ = 0;
    }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeDeleter> bytes_;
    size_t size_ = 0;
};

// The lines a CCITT decoder dropped as damaged while it made a page, as
// fax servers record them (BadFaxLines, ConsecutiveBadFaxLines). A line
// counts once however much of it was lost; where the decoder skips ahead
// to resynchronise (Group 3 2D lines up to the next 1D line) the lines it
// passes count too. Not part of the stored record.
struct PageDamage {
    int32_t lines = 0;       // damaged lines dropped
    int32_t longestRun = 0;  // most of them with no good line between
    int32_t firstRow = -1;   // the row the first would have filled; -1 with none
    int32_t run = 0;         // the damaged lines since the last good one

    // `count` damaged lines where row `row` would come next.
    void Drop(int32_t row, int32_t count = 1);
    // A good line ends the run of damaged ones.
    void Good() { run = 0; }
    // The damage of a later part of the page (a strip, a piece) that
    // starts at row `rowOffset`; a run does not carry across parts.
    void Add(const PageDamage& later, int32_t rowOffset);
    bool any() const { return lines > 0; }
};

// One decoded page. The numeric fields mirror the 37-byte stored record
// field for field (see WritePageRecord); `pixels` owns the raster.
//
// Raster layout: `height` rows of `stride` bytes, top to bottom; the most
// significant bit of a row's first byte is its leftmost pixel; bits past
// `width` in the last byte of a row are 0.
struct BilevelPage {
    int32_t reserved = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    int32_t codedSize = 0;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint8_t resolutionUnit = 0;
    uint8_t bitOrder = 0;
    uint8_t coding = 0;
    uint8_t paperSize = 0;
    uint8_t pixelSense = 0;
    PixelBuffer pixels;
    // What the decoder dropped; outside the stored record, as the raster.
    PageDamage damage;

    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
};

// Whether `page` has a raster as its fields describe it: a size, a stride
// that holds a row, and a buffer that holds every row. Operations on the
// pixels check this before they read any.
bool HasRaster(const BilevelPage& page);

// The stored form of a page record: 37 packed little-endian bytes, the
// header of a PageFile. The pixel field is written as 0.
inline constexpr size_t kPageRecordSize = 37;
using PageRecordBytes = std::array<uint8_t, kPageRecordSize>;

PageRecordBytes WritePageRecord(const BilevelPage& page);
// Fills every field but the pixels from a stored record; the page's own
// buffer is released and its damage cleared, since a stored record
// carries neither.
void ReadPageRecord(const uint8_t* record, BilevelPage& page);

void FreePagePixels(BilevelPage& page);
// Clears the bits past `width` in every row, for rasters filled from
// outside data.
void ClearPagePadding(BilevelPage& page);
void ResetPage(BilevelPage& page);

// Whole-page operations. 0 on success; -1 when the page has no raster
// (no buffer, or height x stride not positive or beyond the buffer);
// FlipPage gives -2 when it cannot get its new buffer. A failed operation
// leaves the page unchanged.
int FlipPage(BilevelPage& page);
int MirrorPage(BilevelPage& page);
int InvertPage(BilevelPage& page);

}  // namespace quillon
