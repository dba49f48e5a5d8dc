#include "codec/Limits.h"

#include <algorithm>

namespace quillon {

bool IsAcceptablePageSize(int32_t width, int32_t heightLimit) {
    if (width <= 0 || width > kMaxPageWidth || heightLimit <= 0) return false;
    return PageRasterBytes(width, heightLimit) <= kMaxPageRasterBytes;
}

PageBound PageSizeBound(int64_t width, int64_t height) {
    // Sizes beyond these can only be read from 32-bit fields that were
    // never meant as sizes; clamping keeps the arithmetic in range.
    constexpr int64_t kLargest = int64_t{1} << 32;
    if (width <= 0 || height <= 0) return PageBound::kWithin;
    if (width > kMaxPageWidth) return PageBound::kTooWide;
    if (PageRasterBytes(std::min(width, kLargest), std::min(height, kLargest)) > kMaxPageRasterBytes) {
        return PageBound::kRasterTooLarge;
    }
    return PageBound::kWithin;
}

}  // namespace quillon
