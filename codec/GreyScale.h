// Grey pictures of a bilevel page made by area averaging: every grey
// pixel is the share of white in the part of the page it covers, so thin
// strokes fade to grey instead of vanishing or breaking up as they do
// when rows and columns are dropped. Thumbnails in file managers, the
// folder bar and zooms below 100 % are all this one operation.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/BilevelPage.h"

namespace quillon {

// 8-bit grey, 0 black and 255 white, `width` bytes a row, top to bottom.
struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    bool empty() const { return pixels.empty(); }
};

struct GreySize {
    int32_t width = 0;
    int32_t height = 0;
};

// The most pixels a grey picture may have: a bound of the same order as
// the largest page raster of Limits.h, one byte a pixel.
inline constexpr int64_t kMaxGreyPixels = int64_t{512} << 20;

// The size of `page`'s picture whose longer side is `box` pixels, the
// other side following the page's true proportions: width / xResolution
// by height / yResolution, so that a normal fax (204 x 98 dpi) comes out
// about twice as tall, against its width, as its raw rows would make it.
// Resolutions are taken as given, as the viewer shows pages; a page with
// either resolution unknown (0) is taken as having square pixels.
//
// A picture is never larger than the page's own square-pixel size at its
// finer resolution (a normal fax 1728 x 1100 is at most 1728 x 2290):
// beyond that a box adds no detail, only blur. Each side is at least 1.
// {0, 0} when the page has no size or `box` is not positive.
GreySize ThumbnailSize(const BilevelPage& page, int32_t box);

// `page` averaged into `width` x `height` grey pixels. Output pixel (i, j)
// covers the page's columns [i W / width, (i + 1) W / width) and rows
// [j H / height, (j + 1) H / height) (W x H the page's size), pixels cut by
// the edges counting by the share of them that lies inside, and its grey
// is that area's white share times 255, rounded to the nearest level.
// Either side may be larger than the page's (a pixel then covers a part of
// one page pixel). Empty when the page has no raster or a side is not in
// 1..kMaxPageWidth or the picture is past kMaxGreyPixels.
GreyImage AverageToGrey(const BilevelPage& page, int32_t width, int32_t height);

// AverageToGrey at ThumbnailSize(page, box).
GreyImage GreyThumbnail(const BilevelPage& page, int32_t box);

}  // namespace quillon
