/*
 * Keeps a page's fields and its raster from disagreeing, by checking sizes against the buffer
 * really held before pixels are touched. Flip, mirror, invert and the clearing of padding go
 * through RasterBytes first, and work on a row's bits then limits the width with UsableWidth, so
 * fields that promise too much end in a refusal or a narrower row. Flip builds a second buffer;
 * the others work in place. The same fields go to and from the fixed-size record, and damage
 * counts are merged with sums that stop at INT32_MAX.
 */
#include "codec/BilevelPage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"

namespace quillon {

namespace {

// Indexed by the coding number, so the order matters: a name inserted in the middle would rename
// every coding after it.
constexpr std::string_view kCodingNames[] = {
    "Unknown",
    "Uncompressed",
    "RLE",
    "CCITT Modified Huffman (byte aligned)",
    "CCITT Modified Huffman (Word aligned)",
    "CCITT Group 3 1D (T.4 1D)",
    "CCITT Group 3 2D (T.4 2D)",
    "CCITT Group 4 2D (T.6 2D)",
    "PackBits",
};

// Bytes of raster the page's fields describe, or 0 when they describe
// none or more than its buffer holds.
size_t RasterBytes(const BilevelPage& page) {
    if (!page.pixels || page.height <= 0 || page.stride <= 0) return 0;
    const size_t bytes = static_cast<size_t>(page.height) * static_cast<size_t>(page.stride);
    return bytes <= page.pixels.size() ? bytes : 0;
}

// Pixels per row that the page can actually hold.
int32_t UsableWidth(const BilevelPage& page) {
    const int64_t capacity = int64_t{page.stride} * 8;
    // A stride of 10 with a width of 100 gives 80, so row work stays inside the row. Call this
    // only once RasterBytes is not 0: a negative stride would put the upper bound below the lower,
    // which std::clamp does not allow.
    return static_cast<int32_t>(std::clamp<int64_t>(page.width, 0, capacity));
}

// Clears the bits past `width` in a row of `stride` bytes.
void ClearRowPadding(uint8_t* row, int32_t width, int32_t stride) {
    const int32_t fullBytes = width / 8;
    const int remainder = width % 8;
    int32_t first = fullBytes;
    if (remainder != 0) {
        // Keeps the top `remainder` bits: for a width of 1725 the remainder is 5, and 0xFF00 >> 5
        // ends in 0xF8. The byte exists because `width` is at most stride x 8.
        row[fullBytes] &= static_cast<uint8_t>(0xFF00 >> remainder);
        first = fullBytes + 1;
    }
    if (first < stride) std::memset(row + first, 0, static_cast<size_t>(stride - first));
}

// Shifts the first `count` bytes of a row left by `shift` (1..7) bits.
void ShiftRowLeft(uint8_t* row, int32_t count, int shift) {
    for (int32_t i = 0; i + 1 < count; ++i) {
        // Runs left to right, so row[i + 1] still has its old bits when row[i] borrows from them.
        row[i] = static_cast<uint8_t>((row[i] << shift) | (row[i + 1] >> (8 - shift)));
    }
    if (count > 0) row[count - 1] = static_cast<uint8_t>(row[count - 1] << shift);
}

// Reverses the used bytes, then the bits in each. With a width of 13, two bytes are used and 3
// padding bits land on the left, so the row is shifted left by 3.
void MirrorRow(uint8_t* row, int32_t width, int32_t stride) {
    const int32_t usedBytes = (width + 7) / 8;
    std::reverse(row, row + usedBytes);
    for (int32_t i = 0; i < usedBytes; ++i) row[i] = kBitReversal[row[i]];
    // Reversing whole bytes moved the padding bits to the left edge; move
    // the pixels back so that the padding stays past `width`.
    const int padding = usedBytes * 8 - width;
    if (padding != 0) ShiftRowLeft(row, usedBytes, padding);
    ClearRowPadding(row, width, stride);
}

}  // namespace

std::string_view PageCodingName(int coding) {
    if (coding < 0 || coding >= static_cast<int>(std::size(kCodingNames))) return kCodingNames[0];
    return kCodingNames[coding];
}

// Stricter than RasterBytes, which ignores the width: here 1728 pixels need a stride of at least
// 216.
bool HasRaster(const BilevelPage& page) {
    if (!page.pixels || page.width <= 0 || page.height <= 0 || page.stride <= 0) return false;
    if (int64_t{page.stride} * 8 < page.width) return false;
    // Both factors are positive 32-bit values here, so the 64-bit product cannot wrap.
    return static_cast<uint64_t>(page.height) * static_cast<uint64_t>(page.stride) <= page.pixels.size();
}

bool IsStandardWidth(int32_t width) {
    return std::find(StandardWidths.begin(), StandardWidths.end(), width) != StandardWidths.end();
}

PaperAndResolution WidthToPaper(int32_t width) {
    struct Row {
        int32_t maxWidth;
        PaperAndResolution result;
    };
    static constexpr Row kTable[] = {
        {1728, {kPaperA4, 200}}, {2048, {kPaperB4, 200}}, {2432, {kPaperA3, 200}}, {2592, {kPaperA4, 300}},
        {3072, {kPaperB4, 300}}, {3456, {kPaperA4, 400}}, {3648, {kPaperA3, 300}}, {4096, {kPaperB4, 400}},
    };
    // The first row wide enough wins, so the table must stay in ascending order: 2049 gives A3 at
    // 200, and anything above 4096 falls through to A3 at 400.
    for (const Row& row : kTable) {
        if (width <= row.maxWidth) return row.result;
    }
    return {kPaperA3, 400};
}

PixelBuffer PixelBuffer::Allocate(size_t bytes) {
    PixelBuffer buffer;
    if (bytes == 0) return buffer;
    buffer.bytes_.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    // The size is set only when memory was obtained, so a null buffer always reports 0 bytes and
    // fails the raster checks.
    if (buffer.bytes_) buffer.size_ = bytes;
    return buffer;
}

PixelBuffer PixelBuffer::AllocateUnfilled(size_t bytes) {
    PixelBuffer buffer;
    if (bytes == 0) return buffer;
    buffer.bytes_.reset(static_cast<uint8_t*>(std::malloc(bytes)));
    if (buffer.bytes_) buffer.size_ = bytes;
    return buffer;
}

PageRecordBytes WritePageRecord(const BilevelPage& page) {
    PageRecordBytes out{};
    uint8_t* p = out.data();
    PutLe32(p + 0, static_cast<uint32_t>(page.reserved));
    PutLe32(p + 4, static_cast<uint32_t>(page.width));
    PutLe32(p + 8, static_cast<uint32_t>(page.height));
    PutLe32(p + 12, static_cast<uint32_t>(page.stride));
    PutLe16(p + 16, page.planes);
    PutLe16(p + 18, page.bitsPerPixel);
    PutLe32(p + 20, static_cast<uint32_t>(page.codedSize));
    PutLe16(p + 24, page.xResolution);
    PutLe16(p + 26, page.yResolution);
    p[28] = page.resolutionUnit;
    p[29] = page.bitOrder;
    p[30] = page.coding;
    p[31] = page.paperSize;
    p[32] = page.pixelSense;
    PutLe32(p + 33, 0);  // the pixel pointer is never stored
    return out;
}

// Reads 33 bytes from `p` and takes the values unchecked, negative ones included. The page has no
// pixels afterwards, so the page operations return -1 until a buffer is supplied.
void ReadPageRecord(const uint8_t* p, BilevelPage& page) {
    FreePagePixels(page);
    page.reserved = static_cast<int32_t>(GetLe32(p + 0));
    page.width = static_cast<int32_t>(GetLe32(p + 4));
    page.height = static_cast<int32_t>(GetLe32(p + 8));
    page.stride = static_cast<int32_t>(GetLe32(p + 12));
    page.planes = GetLe16(p + 16);
    page.bitsPerPixel = GetLe16(p + 18);
    page.codedSize = static_cast<int32_t>(GetLe32(p + 20));
    page.xResolution = GetLe16(p + 24);
    page.yResolution = GetLe16(p + 26);
    page.resolutionUnit = p[28];
    page.bitOrder = p[29];
    page.coding = p[30];
    page.paperSize = p[31];
    page.pixelSense = p[32];
    page.damage = {};
}

void PageDamage::Drop(int32_t row, int32_t count) {
    if (count <= 0) return;
    if (firstRow < 0) firstRow = row;
    // Compares before adding, because signed overflow is undefined; the count stays at INT32_MAX
    // once it gets there.
    lines = lines > INT32_MAX - count ? INT32_MAX : lines + count;
    run = run > INT32_MAX - count ? INT32_MAX : run + count;
    longestRun = std::max(longestRun, run);
}

void PageDamage::Add(const PageDamage& later, int32_t rowOffset) {
    if (!later.any()) return;
    // Turns a row of the part into a row of the page: row 5 of a strip starting at 1000 becomes
    // 1005. An earlier first row is kept.
    if (firstRow < 0) firstRow = later.firstRow > INT32_MAX - rowOffset ? INT32_MAX : later.firstRow + rowOffset;
    lines = lines > INT32_MAX - later.lines ? INT32_MAX : lines + later.lines;
    longestRun = std::max(longestRun, later.longestRun);
    run = later.run;
}

void FreePagePixels(BilevelPage& page) { page.pixels.reset(); }

void ClearPagePadding(BilevelPage& page) {
    if (RasterBytes(page) == 0) return;
    const int32_t width = UsableWidth(page);
    for (int32_t y = 0; y < page.height; ++y) ClearRowPadding(page.Row(y), width, page.stride);
}

void ResetPage(BilevelPage& page) { page = BilevelPage{}; }

int FlipPage(BilevelPage& page) {
    const size_t bytes = RasterBytes(page);
    if (bytes == 0) return -1;
    // Allocated before anything changes, so a failure leaves the page as it was.
    PixelBuffer flipped = PixelBuffer::Allocate(bytes);
    if (!flipped) return -2;
    const size_t stride = static_cast<size_t>(page.stride);
    for (int32_t y = 0; y < page.height; ++y) {
        std::memcpy(flipped.data() + static_cast<size_t>(y) * stride, page.Row(page.height - 1 - y), stride);
    }
    page.pixels = std::move(flipped);
    return 0;
}

int MirrorPage(BilevelPage& page) {
    if (RasterBytes(page) == 0) return -1;
    const int32_t width = UsableWidth(page);
    for (int32_t y = 0; y < page.height; ++y) MirrorRow(page.Row(y), width, page.stride);
    return 0;
}

int InvertPage(BilevelPage& page) {
    const size_t bytes = RasterBytes(page);
    if (bytes == 0) return -1;
    uint8_t* p = page.pixels.data();
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    // The padding past `width` is 0 in every page, whatever its sense.
    ClearPagePadding(page);
    return 0;
}

}  // namespace quillon
