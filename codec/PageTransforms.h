// Whole-page transforms that give a new page: turning by quarter turns
// and making the pixels square. The source page is not changed; a
// transform that cannot be made (no raster, a size past the page bounds
// of Limits.h, no memory) gives an empty page (width and height 0).
#pragma once

#include <cstdint>

#include "codec/BilevelPage.h"

namespace quillon {

// The page turned clockwise by `degrees` (0, 90, 180 or 270; anything
// else gives an empty page). A quarter turn swaps width and height and the
// x and y resolutions. The other fields are kept.
BilevelPage RotatePage(const BilevelPage& page, int degrees);

// A page's size in pixels, as a transform would make it; 0 x 0 when
// there is nothing to make.
struct PageSize {
    int64_t width = 0;
    int64_t height = 0;
};

// The size RotatePage would give `page` turned by a quarter turn (a tall
// page turned may be wider than a page may be: PageSizeBound); 0 x 0 for
// other turns and a page with no raster.
PageSize TurnedSize(const BilevelPage& page, int degrees);

// The page with its y resolution made equal to its x resolution by
// repeating or dropping whole rows: output row r is input row
// floor(r * q / p), of round(height * p / q) rows, where p / q is the rows
// each input row becomes. Fax resolutions are nominal (T.4 counts 3.85 and
// 7.7 lines/mm against 8 pels/mm, and 204 x 98 dpi is "half of square"),
// so a ratio x / y within 5% of a whole number n, or of 1 / n, is taken
// as exactly that: a normal fax (204 x 98) has every row doubled, as
// g3topbm -stretch does, a fine one (204 x 196) stays as it is, and a
// superfine one (204 x 391) keeps every second row. Other ratios map by
// the resolutions themselves. A page whose resolutions are equal or
// unknown (0) is copied unchanged; the result has yResolution =
// xResolution.
BilevelPage SquareAspect(const BilevelPage& page);

// The size SquareAspect would give `page` (the height it needs may be
// past the page bounds: PageSizeBound); 0 x 0 for a page with no raster.
PageSize SquaredSize(const BilevelPage& page);

}  // namespace quillon
