// The words for the bounds of codec/Limits.h, as the command line and the
// viewer show them: why a page is not read, turned or made square, and
// why a page walk stopped.
#pragma once

#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"

namespace quillon {

// Why a page of `width` x `height` pixels is past the bounds, worded to
// follow "page N is"; empty when it is within them. Sizes of 0 or less
// are damage rather than a bound and give an empty string too.
std::string PageSizeProblem(int64_t width, int64_t height);

// Why a file's page walk stopped at kMaxPagesWalked, worded to follow the
// file's name.
std::string PageCountProblem();

// Why RotatePage cannot turn `page` by a quarter turn, worded to follow
// "page N is" ("too tall to turn: turned it would be 90000 x 1728
// pixels, wider than ..."): a tall page turned is wider than a page may
// be. Empty when it can.
std::string RotatePageProblem(const BilevelPage& page, int degrees);

// Why SquareAspect cannot make `page` square, worded to follow "page N
// is" ("too tall to make square: it would be 1728 x 9000000 pixels, ..."):
// the height it would need is past the page bounds. Empty when it can.
std::string SquareAspectProblem(const BilevelPage& page);

}  // namespace quillon
