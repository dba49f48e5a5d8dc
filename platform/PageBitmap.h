// Page rasters as monochrome bitmaps, and the stretch that shows them:
// nearest neighbour, whole rows and columns dropped when shrinking,
// nothing blended; plain or inverted copy.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include "codec/BilevelPage.h"

namespace quillon::platform {

enum class RasterOp { kPlainCopy, kInvertedCopy };

// A monochrome bitmap of the page, black and white as the page's pixel
// sense says (sense 0: 1 bits white). Rows with
// an odd stride are first padded to an even number of bytes, and the page
// keeps the padded rows (so it happens once). A null image when there is
// no page or no memory.
QImage MakePageBitmap(BilevelPage& page);

// The bitmap with black and white exchanged.
QImage Inverted(const QImage& bitmap);

// Draws the whole bitmap into `target`, stretched by nearest neighbour.
void StretchBitmap(QPainter& painter, const QRect& target, const QImage& bitmap, RasterOp op);

}  // namespace quillon::platform
