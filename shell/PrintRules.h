// Where a printed page goes: scaled to the largest whole percentage that
// still fits the printable area, proportions kept, centred in it. Which
// page goes on each sheet of a job, and where the preview shows a sheet.
#pragma once

#include <cstdint>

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

// A sheet as the device reports it, in device pixels: its whole size, the
// offset of the printable area's corner, and the pixels per inch.
struct PrintSheet {
    int width = 0, height = 0;
    int cornerX = 0, cornerY = 0;
    int dpiX = 0, dpiY = 0;
};

// The page placed on `sheet`, relative to the printable corner. The
// printable extent is the sheet less twice the corner's offset.
PrintPlacement PlaceOnSheet(Size hundredths, const PrintSheet& sheet);

// A print job's sheets: copies of pages `from` to `to` (1-based), each
// copy whole before the next when collated (1 2 1 2), else each page's
// copies together (1 1 2 2); reversed, the last page comes first.
struct PrintOrder {
    int from = 1, to = 0;
    int copies = 1;
    bool collate = false;
    bool reverse = false;
};

// How many sheets the job has; 0 when the range is empty.
int64_t SheetCount(const PrintOrder& order);
// The page (1-based) on sheet `sheet` (0-based, below SheetCount).
int PageOnSheet(const PrintOrder& order, int64_t sheet);

struct SheetRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SheetRect&) const = default;
};

// A sheet of sheetWidth x sheetHeight shown as large as fits in an area
// of areaWidth x areaHeight less `margin` all round, proportions kept,
// centred; empty when nothing fits.
SheetRect FitSheet(int sheetWidth, int sheetHeight, int areaWidth, int areaHeight, int margin);

}  // namespace quillon::shell
