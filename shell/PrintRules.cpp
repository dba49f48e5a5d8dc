/*
 * Computes where a page lands on a sheet, which page each sheet of a job carries, and how large
 * the preview shows a sheet. PlaceOnSheet derives the printable extent for PlacePrintedPage; the
 * other functions stand alone, and none keeps state. Products are taken in 64 bits, and unusable
 * sizes or ranges are turned away before they become divisors.
 */
#include "shell/PrintRules.h"

#include <algorithm>
#include <cmath>

namespace quillon::shell {

PrintPlacement PlacePrintedPage(Size hundredths, int dpiX, int dpiY, int g, int m) {
    PrintPlacement p;
    // The page at 100 % on this device.
    const int64_t pw = int64_t{hundredths.width} * dpiX / 100;
    const int64_t ph = int64_t{hundredths.height} * dpiY / 100;
    if (pw <= 0 || ph <= 0 || g <= 0 || m <= 0) return p;
    const double across = static_cast<double>(g) / static_cast<double>(pw);
    // Narrowing to float can lift a ratio past a whole percentage: 0.6 becomes about 0.60000002,
    // so the rounding gives 60 % where a double would give 59 %.
    const double down = static_cast<double>(static_cast<float>(static_cast<double>(m) / static_cast<double>(ph)));
    double s = std::min(across, down);
    // The largest whole percentage strictly below the exact fit.
    s = (std::ceil(s * 100.0) - 1.0) * 0.01;
    int64_t dw;
    int64_t dh;
    if (s > 0) {
        dw = static_cast<int64_t>(static_cast<double>(pw) * s);
        dh = static_cast<int64_t>(static_cast<double>(ph) * s);
    } else {
        // More than a hundred times too large for the sheet.
        dw = g - 10;
        dh = m - 10;
    }
    dw = std::min<int64_t>(dw, g);
    dh = std::min<int64_t>(dh, m);
    p.width = static_cast<int>(dw);
    p.height = static_cast<int>(dh);
    p.x = static_cast<int>((g - dw) / 2);
    p.y = static_cast<int>((m - dh) / 2);
    p.scale = s;
    return p;
}

PrintPlacement PlaceOnSheet(Size hundredths, const PrintSheet& sheet) {
    const int printableWidth = sheet.width - 2 * sheet.cornerX;
    const int printableHeight = sheet.height - 2 * sheet.cornerY;
    return PlacePrintedPage(hundredths, sheet.dpiX, sheet.dpiY, printableWidth, printableHeight);
}

int64_t SheetCount(const PrintOrder& order) {
    if (order.to < order.from || order.copies < 1) return 0;
    return (int64_t{order.to} - order.from + 1) * order.copies;
}

int PageOnSheet(const PrintOrder& order, int64_t sheet) {
    const int64_t pages = int64_t{order.to} - order.from + 1;
    if (pages <= 0 || order.copies < 1) return order.from;
    // The place in the range, 0 for the first page.
    const int64_t place = order.collate ? sheet % pages : sheet / order.copies % pages;
    // Reversing mirrors the pages, not the grouping: pages 1 to 2 in two copies come out 2 1 2 1
    // collated and 2 2 1 1 uncollated.
    return static_cast<int>(order.reverse ? order.to - place : order.from + place);
}

SheetRect FitSheet(int sheetWidth, int sheetHeight, int areaWidth, int areaHeight, int margin) {
    const int64_t w = int64_t{areaWidth} - 2 * int64_t{margin};
    const int64_t h = int64_t{areaHeight} - 2 * int64_t{margin};
    if (sheetWidth <= 0 || sheetHeight <= 0 || w <= 0 || h <= 0) return {};
    SheetRect r;
    // Full width unless that makes the sheet too tall.
    if (w * sheetHeight <= h * sheetWidth) {
        r.width = static_cast<int>(w);
        r.height = static_cast<int>(w * sheetHeight / sheetWidth);
    } else {
        // A 200 x 300 sheet in a 320 x 320 area with margin 10 gets height 300 and width 300 * 200
        // / 300 = 200, placed at 60, 10.
        r.height = static_cast<int>(h);
        r.width = static_cast<int>(h * sheetWidth / sheetHeight);
    }
    // The division truncates, so a very long, narrow sheet can end up with a side of 0.
    if (r.width <= 0 || r.height <= 0) return {};
    r.x = (areaWidth - r.width) / 2;
    r.y = (areaHeight - r.height) / 2;
    return r;
}

}  // namespace quillon::shell
