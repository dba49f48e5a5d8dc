// Whole-page transforms that give a new page: turning by quarter turns
// and making the pixels square. The source page is not changed; a
// transform that cannot be made (no raster, a size past the page bounds
// of Limits.h, no memory) gives an empty page (width and height 0).
#pragma once

#include <string>

#include "codec/BilevelPage.h"

namespace quillon {

// The page turned clockwise by `degrees` (0, 90, 180 or 270; anything
// else gives an empty page). A quarter turn swaps width and height and the
// x and y resolutions. The other fields are kept.
BilevelPage RotatePage(const BilevelPage& page, int degrees);

// Why RotatePage cannot turn `page` by a quarter turn, worded to follow
// "page N is" ("too tall to turn: turned it would be 90000 x 1728
// pixels, wider than ..."): a tall page turned is wider than a page may
// be. Empty when it can.
std::string RotatePageProblem(const BilevelPage& page, int degrees);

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

// Why SquareAspect cannot make `page` square, worded to follow "page N
// is" ("too tall to make square: it would be 1728 x 9000000 pixels, ..."):
// the height it would need is past the page bounds. Empty when it can.
std::string SquareAspectProblem(const BilevelPage& page);

}  // namespace quillon
