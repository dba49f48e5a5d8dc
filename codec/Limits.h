// The bounds on what a file may make Quillon hold or walk, in one place.
// Every reader checks sizes, offsets and counts against these before it
// allocates, seeks or loops; a page past a bound gives no page, and the
// reason is one the command line can show (container/LimitTexts.h).
//
// Time: every page decoder reads each coded bit at most once more than a
// resynchronisation's look-ahead (an EOL or flag search), and writes each
// row once, so a page costs time in proportion to its coded bytes plus
// its raster, both bounded below. Chain walks are bounded by the page
// count, and a walk that looks back over the pages listed so far is
// quadratic in at most kMaxPagesWalked.
#pragma once

#include <cstdint>

namespace quillon {

// The widest row a page may have: the widest any TIFF reader accepts in
// a 16-bit field, and some 25 times the width of an A4 fax line.
inline constexpr int32_t kMaxPageWidth = 65535;

// The largest page raster, one bit per pixel (an A0 sheet at 600 dpi needs
// some 70 MB).
inline constexpr int64_t kMaxPageRasterBytes = int64_t{512} << 20;

// The most pages a file's page table, chain or directory list may give;
// a walk stops there and says so.
inline constexpr int kMaxPagesWalked = 1024;

// The largest scratch file of decoded raw rows: raw data can code a row
// in a few bytes, so a hostile stream could otherwise fill the disk.
inline constexpr int64_t kMaxPageFileBytes = int64_t{1} << 30;

// True when width and height limit describe a raster the decoder may
// allocate: both positive, width at most kMaxPageWidth, the raster at most
// kMaxPageRasterBytes.
bool IsAcceptablePageSize(int32_t width, int32_t heightLimit);

// Which bound a page of `width` x `height` pixels is past, if any. Sizes
// of 0 or less are damage rather than a bound and are kWithin too. The
// words for it (container/LimitTexts.h) are its callers' business.
enum class PageBound : uint8_t { kWithin, kTooWide, kRasterTooLarge };
PageBound PageSizeBound(int64_t width, int64_t height);

// The bytes of a raster of `width` x `height` pixels, one bit per pixel;
// both at most 2^32, as every caller clamps them.
inline int64_t PageRasterBytes(int64_t width, int64_t height) { return (width + 7) / 8 * height; }

}  // namespace quillon
