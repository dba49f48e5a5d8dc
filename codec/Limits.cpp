/*
 * Checks page sizes against the bounds and words the refusals. Both size functions measure a
 * raster with the same helper, so check and message agree on what is too large.
 */
#include "codec/Limits.h"

namespace quillon {

namespace {

// Rows fill whole bytes: 1728 pixels take 216 bytes, 1729 take 217.
int64_t RasterBytes(int64_t width, int64_t height) { return (width + 7) / 8 * height; }

// Rounds up, so a raster one byte over 512 MB reads as 513 MB, not as the limit itself.
std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (int64_t{1} << 20) - 1) >> 20) + " MB"; }

}  // namespace

bool IsAcceptablePageSize(int32_t width, int32_t heightLimit) {
    if (width <= 0 || width > kMaxPageWidth || heightLimit <= 0) return false;
    // Height has no bound of its own: at width 65535 a row is 8192 bytes, so 65536 rows just fit.
    return RasterBytes(width, heightLimit) <= kMaxPageRasterBytes;
}

std::string PageSizeProblem(int64_t width, int64_t height) {
    // Sizes beyond these can only be read from 32-bit fields that were
    // never meant as sizes; clamping keeps the arithmetic in range.
    constexpr int64_t kLargest = int64_t{1} << 32;
    if (width <= 0 || height <= 0) return {};
    if (width > kLargest) width = kLargest;
    if (height > kLargest) height = kLargest;
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > kMaxPageWidth) {
        return size + ", wider than the " + std::to_string(kMaxPageWidth) + " pixels a page may be";
    }
    const int64_t raster = RasterBytes(width, height);
    if (raster > kMaxPageRasterBytes) {
        return size + ", a raster of " + Megabytes(raster) + ", more than the " + Megabytes(kMaxPageRasterBytes) +
               " a page may hold";
    }
    return {};
}

std::string PageCountProblem() {
    const std::string most = std::to_string(kMaxPagesWalked);
    return "holds more than " + most + " pages; only the first " + most + " are read";
}

}  // namespace quillon
