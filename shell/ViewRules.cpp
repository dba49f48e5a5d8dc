/*
 * Works out the viewer's zooms, page sizes, positions and short texts from plain values, with no
 * state kept between calls. A page's pixel size becomes hundredths of an inch, which DisplaySize
 * multiplies by the zoom to get screen pixels; FitZoom goes the other way, from the client area to
 * a zoom. PageSizeInHundredths also rewrites the page's resolution fields, so both it and
 * DisplaySize change the page they are given.
 */
#include "shell/ViewRules.h"

#include <string>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillon::shell {

float ZoomIn(float zoom) {
    const float z = zoom + 0.125f;
    return z > 4.0f ? 4.0f : z;
}

// From 0.125 down a fixed step would reach zero or less, so the zoom is halved instead: 0.125,
// 0.0625, 0.03125, 0.015625, then the floor of 0.01.
float ZoomOut(float zoom) {
    const float z = zoom > 0.125f ? zoom - 0.125f : zoom * 0.5f;
    return z < 0.01f ? 0.01f : z;
}

// Worked out in double precision: the single-precision 0.01 is just below
// one hundredth, so the smallest zoom shows as 0 %.
int ZoomPercent(float zoom) { return static_cast<int>(static_cast<double>(zoom) * 100.0); }

namespace {

// 79 dots per centimetre give 200.66, cut to 200.
uint16_t CentimetresToInches(uint16_t dotsPerCentimetre) {
    return static_cast<uint16_t>(static_cast<int>(dotsPerCentimetre * 2.54));
}

}  // namespace

Size PageSizeInHundredths(BilevelPage& page) {
    Size s{page.width, page.height};
    const int unit = page.resolutionUnit;
    if (unit == 1) {
        page.xResolution = 200;
        page.yResolution = 100;
    } else if (unit == 3) {
        page.xResolution = CentimetresToInches(page.xResolution);
        page.yResolution = CentimetresToInches(page.yResolution);
    }
    // Any other unit leaves the pixel counts as the size, as does a resolution of 0, which cannot
    // be divided by. The product with 100 is taken in 64 bits so that it cannot overflow: 1728
    // pixels at 204 dpi give 172800 / 204 = 847.
    if (unit >= 1 && unit <= 3) {
        if (page.xResolution != 0) s.width = static_cast<int32_t>(int64_t{page.width} * 100 / page.xResolution);
        if (page.yResolution != 0) s.height = static_cast<int32_t>(int64_t{page.height} * 100 / page.yResolution);
    }
    // Marks the resolutions as inches; otherwise a later call would convert the centimetre values
    // again.
    page.resolutionUnit = 2;
    if (s.width == 0) s.width = 100;
    if (s.height == 0) s.height = 100;
    return s;
}

Size DisplaySize(BilevelPage& page, float zoom) {
    const Size h = PageSizeInHundredths(page);
    return {static_cast<int32_t>(static_cast<float>(h.width) * zoom),
            static_cast<int32_t>(static_cast<float>(h.height) * zoom)};
}

float ZoomGiving(int32_t units, int32_t pixels) {
    if (units <= 0 || pixels <= 0) return 1.0f;
    float z = static_cast<float>(static_cast<double>(pixels) / units);
    // The quotient may round down by an ulp or two; a handful of steps
    // up reach the zoom that gives the whole pixel count.
    for (int i = 0; i < 8 && static_cast<int32_t>(static_cast<float>(units) * z) < pixels; ++i) {
        z = std::nextafter(z, std::numeric_limits<float>::infinity());
    }
    return z;
}

namespace {

float ClampZoom(float z) { return std::clamp(z, 0.01f, 4.0f); }

// Tries the full width first and gives up the scroll bar's room only when the page is then too
// tall. A page of 850 x 1100 in a client of 1000 x 800 would be 1294 high, so with a bar of 16 it
// is fitted to 984. The lower limit of 1 keeps ZoomGiving from answering 1.0 when the bar is wider
// than the client.
float FitWidthZoom(const FitInput& in) {
    const float z = ZoomGiving(in.hundredths.width, in.client.width);
    if (static_cast<int32_t>(static_cast<float>(in.hundredths.height) * z) <= in.client.height) return z;
    return ZoomGiving(in.hundredths.width, std::max(in.client.width - in.scrollBarExtent, 1));
}

}  // namespace

float FitZoom(FitMode mode, const FitInput& in) {
    if (in.hundredths.width <= 0 || in.hundredths.height <= 0 || in.client.width <= 0 || in.client.height <= 0) {
        return 1.0f;
    }
    switch (mode) {
        case FitMode::kFitPage:
            return ClampZoom(std::min(ZoomGiving(in.hundredths.width, in.client.width),
                                      ZoomGiving(in.hundredths.height, in.client.height)));
        case FitMode::kFitWidth: return ClampZoom(FitWidthZoom(in));
        // A unit is a hundredth of an inch, so 96 dots per inch need a zoom of 0.96.
        case FitMode::kActualSize: return ClampZoom(static_cast<float>(in.dotsPerInch / 100.0));
        case FitMode::kNone: break;
    }
    return 1.0f;
}

PageLayout LayOutPage(Size client, Size display) {
    PageLayout l;
    l.display = display;
    l.left = client.width > display.width ? (client.width - display.width) / 2 : 0;
    l.top = client.height > display.height ? (client.height - display.height) / 2 : 0;
    l.scrollRange = display;
    l.lineStep = {std::max(display.width / 100, 1), std::max(display.height / 100, 1)};
    l.pageStep = {std::max(display.width / 10, 1), std::max(display.height / 10, 1)};
    return l;
}

std::string PageFieldText(int pageIndex, int pageCount) {
    char text[64];
    std::snprintf(text, sizeof text, " %d (Total: %d)", pageIndex + 1, pageCount);
    return text;
}

std::string NoPageText(bool hasImage, int pageIndex, int pageCount, const std::string& why) {
    if (hasImage || (pageCount <= 0 && why.empty())) return {};
    const std::string page = "Page " + std::to_string(pageIndex + 1) + " cannot be shown";
    return why.empty() ? page + "." : page + ": it is " + why + ".";
}

std::string SizeFieldText(int width, int height, int bitsPerPixel) {
    char text[64];
    std::snprintf(text, sizeof text, " %dx%dx%d", width, height, bitsPerPixel);
    return text;
}

std::string ZoomFieldText(float zoom) {
    char text[32];
    std::snprintf(text, sizeof text, " %d%%", ZoomPercent(zoom));
    return text;
}

std::string WindowTitle(const std::string& text) { return text.empty() ? "Quillon" : "Quillon - " + text; }

std::string PathFromCommandLine(const std::string& text) {
    // A lone quote is both the first and the last character and gives an empty path; a quote at
    // one end only is kept.
    if (text.size() >= 1 && text.front() == '"' && text.back() == '"') {
        return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    }
    return text;
}

std::string PathFromArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return PathFromCommandLine(line);
}

}  // namespace quillon::shell
