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

// A monochrome bitmap of the page: 1 bits white, 0 bits black. Rows with
// an odd stride are first padded to an even number of bytes, and the page
// keeps the padded rows (so it happens once). A null image when there is
// no page or no memory.
QImage MakePageBitmap(BilevelPage& page);

// Draws the whole bitmap into `target`, stretched by nearest neighbour.
void StretchBitmap(QPainter& painter, const QRect& target, const QImage& bitmap, RasterOp op);

}  // namespace quillon::platform
