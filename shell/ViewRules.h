// The page view's rules that need no window: zoom steps, the page's size
// in hundredths of an inch, the layout of the page in the view, and the
// status-bar and title texts.
#pragma once

#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"

namespace quillon::shell {

// Zoom is single precision, 1.0 = 100 %.
float ZoomIn(float zoom);
float ZoomOut(float zoom);
// The percentage shown: zoom x 100, fraction dropped.
int ZoomPercent(float zoom);

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

// The page's size at one hundredth of an inch per unit. Pages with no
// absolute unit are taken as 200 x 100 dpi and centimetre resolutions are
// turned into inches; either way the page's unit becomes inches, so this
// happens once per decoded page. A size of 0 becomes 100.
Size PageSizeInHundredths(BilevelPage& page);
// The size on screen: hundredths times zoom, fractions dropped.
Size DisplaySize(BilevelPage& page, float zoom);

// The zooms that follow the window or the screen rather than a number.
enum class FitMode { kNone, kFitPage, kFitWidth, kActualSize };

// What a fit has to go by: the page's size in hundredths of an inch, the
// window's client area with no scroll bar and the room a scroll bar takes,
// and the screen's physical dots per inch in the window's own pixels.
struct FitInput {
    Size hundredths;
    Size client;
    int scrollBarExtent = 0;
    double dotsPerInch = 96.0;
};

// The zoom `mode` asks for, within the range Zoom In and Zoom Out keep
// (0.01 to 4). Fit page shows all of the page; fit width makes the page
// as wide as the client, less a vertical scroll bar when the page is then
// taller than the client; actual size shows an inch as an inch. A fit is
// exact to the pixel: DisplaySize at the zoom gives the fitted side.
float FitZoom(FitMode mode, const FitInput& input);

// The smallest zoom at which `units` hundredths come out as `pixels`
// screen pixels (fractions dropped), so that a fit is not a pixel short
// from rounding.
float ZoomGiving(int32_t units, int32_t pixels);

// Where a page of `display` size sits in a client area, and how the view
// scrolls over it.
struct PageLayout {
    int32_t left = 0;  // page rectangle, before scrolling
    int32_t top = 0;
    Size display;
    Size scrollRange;
    Size lineStep;
    Size pageStep;
};
PageLayout LayOutPage(Size client, Size display);

// " %d (Total: %d)", " %dx%dx%d", " %d%%".
std::string PageFieldText(int pageIndex, int pageCount);
std::string SizeFieldText(int width, int height, int bitsPerPixel);
std::string ZoomFieldText(float zoom);

// What the page view says in place of a page that gives none: empty when
// the page has an image, or when the file has no page to speak of;
// otherwise the page's number and, when its reader knows it, why.
std::string NoPageText(bool hasImage, int pageIndex, int pageCount, const std::string& why);

// "Quillon", or "Quillon - " and the text.
std::string WindowTitle(const std::string& text);

// The file named by the command line: the whole text is one path; a pair
// of enclosing double quotes goes.
std::string PathFromCommandLine(const std::string& text);
// The same from the program's arguments after its name, joined by spaces
// as the bytes the system gave: a file name need not be UTF-8.
std::string PathFromArguments(int argc, const char* const* argv);

}  // namespace quillon::shell
