// Where a printed page goes: scaled to the largest whole percentage that
// still fits the printable area, proportions kept, centred in it.
#pragma once

#include "shell/ViewRules.h"

namespace quillon::shell {

struct PrintPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    double scale = 0;
    bool operator==(const PrintPlacement&) const = default;
};

// `hundredths` is the page's size in hundredths of an inch; the device has
// dpiX x dpiY pixels per inch and a printable extent of printableWidth x
// printableHeight pixels, whose corner is the origin of the result.
PrintPlacement PlacePrintedPage(Size hundredths, int dpiX, int dpiY, int printableWidth, int printableHeight);

}  // namespace quillon::shell
