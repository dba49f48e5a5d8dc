/*
 * Turns a page size the codec's bounds reject into words for the user, with an empty string
 * meaning no problem. PageSizeProblem gets the verdict from PageSizeBound; the rotate and square
 * checks work out the size the page would become, pass it through the same function and add their
 * prefix only to a non-empty answer. PageCountProblem tests nothing.
 */
#include "container/LimitTexts.h"

#include <algorithm>

#include "codec/Limits.h"
#include "codec/PageTransforms.h"

namespace quillon {

namespace {

// Rounds up: 1048577 bytes give (1048577 + 1048575) >> 20 = 2, so one byte past a whole megabyte
// shows as the next.
std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (int64_t{1} << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string PageSizeProblem(int64_t width, int64_t height) {
    const PageBound bound = PageSizeBound(width, height);
    if (bound == PageBound::kWithin) return {};
    // As PageSizeBound clamps them.
    constexpr int64_t kLargest = int64_t{1} << 32;
    // A larger side is printed as 4294967296.
    width = std::min(width, kLargest);
    height = std::min(height, kLargest);
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (bound == PageBound::kTooWide) {
        return size + ", wider than the " + std::to_string(kMaxPageWidth) + " pixels a page may be";
    }
    return size + ", a raster of " + Megabytes(PageRasterBytes(width, height)) + ", more than the " +
           Megabytes(kMaxPageRasterBytes) + " a page may hold";
}

std::string PageCountProblem() {
    const std::string most = std::to_string(kMaxPagesWalked);
    return "holds more than " + most + " pages; only the first " + most + " are read";
}

std::string RotatePageProblem(const BilevelPage& page, int degrees) {
    const PageSize turned = TurnedSize(page, degrees);
    const std::string problem = PageSizeProblem(turned.width, turned.height);
    return problem.empty() ? problem : "too tall to turn: turned it would be " + problem;
}

std::string SquareAspectProblem(const BilevelPage& page) {
    const PageSize squared = SquaredSize(page);
    const std::string problem = PageSizeProblem(squared.width, squared.height);
    return problem.empty() ? problem : "too tall to make square: it would be " + problem;
}

}  // namespace quillon
