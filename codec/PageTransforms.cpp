#include "codec/PageTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "codec/Limits.h"

namespace quillon {

namespace {

// A page with `source`'s fields and a zeroed raster of `width` x
// `height`; empty when that is past the page bounds or memory.
BilevelPage BlankLike(const BilevelPage& source, int64_t width, int64_t height) {
    BilevelPage page;
    if (width <= 0 || height <= 0 || width > kMaxPageWidth || height > INT32_MAX) return page;
    if (PageSizeBound(width, height) != PageBound::kWithin) return page;
    const int32_t stride = static_cast<int32_t>((width + 7) / 8);
    PixelBuffer pixels = PixelBuffer::Allocate(static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!pixels) return page;
    page.reserved = source.reserved;
    page.planes = source.planes;
    page.bitsPerPixel = source.bitsPerPixel;
    page.codedSize = source.codedSize;
    page.xResolution = source.xResolution;
    page.yResolution = source.yResolution;
    page.resolutionUnit = source.resolutionUnit;
    page.bitOrder = source.bitOrder;
    page.coding = source.coding;
    page.paperSize = source.paperSize;
    page.pixelSense = source.pixelSense;
    page.width = static_cast<int32_t>(width);
    page.height = static_cast<int32_t>(height);
    page.stride = stride;
    page.pixels = std::move(pixels);
    return page;
}

// Copies the used bytes of a row; the copy's padding bits are cleared.
void CopyRow(const BilevelPage& from, int32_t fromRow, BilevelPage& to, int32_t toRow) {
    const size_t used = (static_cast<size_t>(from.width) + 7) / 8;
    uint8_t* row = to.Row(toRow);
    std::memcpy(row, from.Row(fromRow), used);
    if (from.width % 8 != 0) row[used - 1] &= static_cast<uint8_t>(0xFF00 >> (from.width % 8));
}

BilevelPage CopyPage(const BilevelPage& page) {
    BilevelPage copy = BlankLike(page, page.width, page.height);
    if (copy.width == 0) return copy;
    for (int32_t y = 0; y < page.height; ++y) CopyRow(page, y, copy, y);
    return copy;
}

// Transposes an 8 x 8 block of pixels held one row a byte, the first row
// in the most significant byte and each row's first pixel in its most
// significant bit: afterwards byte i holds column i, top pixel first.
uint64_t Transpose8x8(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// The page's columns as rows, eight rows by eight columns at a time: the
// column x becomes row x (or width - 1 - x with `reverseColumns`), its
// pixel from row y at column y (or height - 1 - y with `reverseRows`).
// Rows read past the page's height give 0 bits, which fall in the new
// rows' padding.
BilevelPage TransposePage(const BilevelPage& page, bool reverseRows, bool reverseColumns) {
    BilevelPage out = BlankLike(page, page.height, page.width);
    if (out.width == 0) return out;
    std::swap(out.xResolution, out.yResolution);
    const int32_t columnBytes = (page.width + 7) / 8;
    for (int32_t y0 = 0; y0 < page.height; y0 += 8) {
        const int32_t rows = std::min(8, page.height - y0);
        for (int32_t bx = 0; bx < columnBytes; ++bx) {
            uint64_t block = 0;
            for (int32_t i = 0; i < rows; ++i) {
                const int32_t y = reverseRows ? page.height - 1 - (y0 + i) : y0 + i;
                block |= uint64_t{page.Row(y)[bx]} << (56 - 8 * i);
            }
            if (block == 0) continue;
            block = Transpose8x8(block);
            const int32_t columns = std::min(8, page.width - 8 * bx);
            for (int32_t i = 0; i < columns; ++i) {
                const int32_t x = 8 * bx + i;
                const int32_t row = reverseColumns ? page.width - 1 - x : x;
                out.Row(row)[y0 / 8] = static_cast<uint8_t>(block >> (56 - 8 * i));
            }
        }
    }
    return out;
}

// Output rows per input row as p / q, fax resolutions snapped to whole
// multiples (see SquareAspect).
struct RowRatio {
    int64_t p = 1;
    int64_t q = 1;
};

RowRatio SquareRatio(const BilevelPage& page) {
    if (page.xResolution == 0 || page.yResolution == 0 || page.xResolution == page.yResolution) return {};
    const double ratio = static_cast<double>(page.xResolution) / page.yResolution;
    const double rows = ratio >= 1 ? ratio : 1 / ratio;
    const double whole = std::round(rows);
    if (std::abs(rows - whole) <= 0.05 * whole) {
        const auto n = static_cast<int64_t>(whole);
        return ratio >= 1 ? RowRatio{n, 1} : RowRatio{1, n};
    }
    return {page.xResolution, page.yResolution};
}

int64_t SquareHeight(const BilevelPage& page, const RowRatio& r) {
    return std::max<int64_t>(1, (int64_t{page.height} * r.p + r.q / 2) / r.q);
}

}  // namespace

BilevelPage RotatePage(const BilevelPage& page, int degrees) {
    if (!HasRaster(page)) return {};
    switch (degrees) {
        case 0: return CopyPage(page);
        case 90: return TransposePage(page, true, false);
        case 270: return TransposePage(page, false, true);
        case 180: {
            BilevelPage turned = CopyPage(page);
            if (turned.width == 0 || FlipPage(turned) != 0 || MirrorPage(turned) != 0) return {};
            return turned;
        }
        default: return {};
    }
}

PageSize TurnedSize(const BilevelPage& page, int degrees) {
    if (!HasRaster(page) || (degrees != 90 && degrees != 270)) return {};
    return {page.height, page.width};
}

BilevelPage SquareAspect(const BilevelPage& page) {
    if (!HasRaster(page)) return {};
    const RowRatio r = SquareRatio(page);
    BilevelPage out = BlankLike(page, page.width, SquareHeight(page, r));
    if (out.width == 0) return out;
    out.yResolution = out.xResolution;
    for (int32_t y = 0; y < out.height; ++y) {
        const int64_t from = std::min<int64_t>(page.height - 1, int64_t{y} * r.q / r.p);
        CopyRow(page, static_cast<int32_t>(from), out, y);
    }
    return out;
}

PageSize SquaredSize(const BilevelPage& page) {
    if (!HasRaster(page)) return {};
    return {page.width, SquareHeight(page, SquareRatio(page))};
}

}  // namespace quillon
