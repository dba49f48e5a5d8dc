/*
 * Turns a decoded page into a one-bit QImage and draws such images at any size. MakePageBitmap
 * checks the page, evens out its stride and copies the rows, leaving the pixel bits alone and
 * expressing black and white through the colour table. StretchBitmap relies on that table too,
 * since Inverted only swaps its two entries.
 */
#include "platform/PageBitmap.h"

#include <cstring>

namespace quillon::platform {

namespace {

bool PadRowsToEvenBytes(BilevelPage& page) {
    if (page.stride % 2 == 0) return true;
    const int32_t padded = page.stride + 1;
    PixelBuffer rows = PixelBuffer::Allocate(static_cast<size_t>(page.height) * static_cast<size_t>(padded));
    if (!rows) return false;
    for (int32_t y = 0; y < page.height; ++y) {
        std::memcpy(rows.data() + static_cast<size_t>(y) * padded, page.Row(y), static_cast<size_t>(page.stride));
    }
    // The old pixels go only after the copy is complete, so a failed allocation leaves the page as
    // it was. A stride of 125 becomes 126.
    FreePagePixels(page);
    page.pixels = std::move(rows);
    page.stride = padded;
    return true;
}

}  // namespace

QImage MakePageBitmap(BilevelPage& page) {
    if (page.width <= 0 || page.height <= 0 || !page.pixels ||
        static_cast<size_t>(page.height) * static_cast<size_t>(page.stride) > page.pixels.size()) {
        return {};
    }
    if (!PadRowsToEvenBytes(page)) return {};
    QImage bitmap(page.width, page.height, QImage::Format_Mono);
    if (bitmap.isNull()) return {};
    // The page's sense says which bits are black.
    if (page.pixelSense == kBlackIsOne) {
        bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    } else {
        bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    // QImage aligns scan lines to 32 bits, so strides can differ and rows are copied one by one:
    // width 1000 copies 125 bytes into a 128-byte line.
    const size_t rowBytes = (static_cast<size_t>(page.width) + 7) / 8;
    for (int32_t y = 0; y < page.height; ++y) std::memcpy(bitmap.scanLine(y), page.Row(y), rowBytes);
    return bitmap;
}

QImage Inverted(const QImage& bitmap) {
    // Swapping the two colours of the table inverts the copy without
    // touching the bits.
    QImage inverted = bitmap;
    // QImage shares data until written; setting the table detaches this copy, so the caller's
    // bitmap keeps its colours.
    if (inverted.colorCount() == 2) inverted.setColorTable({bitmap.color(1), bitmap.color(0)});
    return inverted;
}

void StretchBitmap(QPainter& painter, const QRect& target, const QImage& bitmap, RasterOp op) {
    if (bitmap.isNull() || target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (op == RasterOp::kInvertedCopy) {
        painter.drawImage(target, Inverted(bitmap));
    } else {
        painter.drawImage(target, bitmap);
    }
    painter.restore();
}

}  // namespace quillon::platform
