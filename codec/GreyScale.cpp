#include "codec/GreyScale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>

#include "codec/Limits.h"

namespace quillon {

namespace {

// The page's size in square pixels at its finer resolution.
struct SquareSize {
    double width;
    double height;
};

SquareSize SquarePixelSize(const BilevelPage& page) {
    SquareSize s{static_cast<double>(page.width), static_cast<double>(page.height)};
    if (page.xResolution == 0 || page.yResolution == 0) return s;
    const double xPerY = static_cast<double>(page.xResolution) / page.yResolution;
    if (xPerY >= 1) s.height *= xPerY;
    else s.width /= xPerY;
    return s;
}

int32_t RoundedSide(double side) {
    return static_cast<int32_t>(std::clamp(std::lround(side), 1L, static_cast<long>(kMaxPageWidth)));
}

// Where one output column lies over the input columns, in units of
// 1 / (output width) of an input pixel: it starts in input pixel `first`,
// which it covers by `firstWeight` units, ends in pixel `last` (covered
// by `lastWeight`), and covers every pixel between them whole.
struct ColumnSpan {
    int32_t first;
    int32_t last;
    int64_t firstWeight;
    int64_t lastWeight;
};

std::vector<ColumnSpan> ColumnSpans(int32_t inWidth, int32_t outWidth) {
    std::vector<ColumnSpan> spans(static_cast<size_t>(outWidth));
    for (int32_t i = 0; i < outWidth; ++i) {
        const int64_t from = int64_t{i} * inWidth;
        const int64_t to = from + inWidth;
        ColumnSpan& s = spans[static_cast<size_t>(i)];
        s.first = static_cast<int32_t>(from / outWidth);
        s.last = static_cast<int32_t>((to - 1) / outWidth);
        if (s.first == s.last) {
            s.firstWeight = to - from;
            s.lastWeight = 0;
        } else {
            s.firstWeight = int64_t{s.first + 1} * outWidth - from;
            s.lastWeight = to - int64_t{s.last} * outWidth;
        }
    }
    return spans;
}

// The set bits of each byte value. A table rather than std::popcount: the
// baseline x86-64 target has no POPCNT instruction, and the library call
// that stands in for it costs more than the averaging around it.
constexpr std::array<uint8_t, 256> kBitsSet = [] {
    std::array<uint8_t, 256> bits{};
    for (int v = 0; v < 256; ++v)
        bits[static_cast<size_t>(v)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
    return bits;
}();

// Black pixels of one row counted from the left: BlackBefore(x) is the
// number among columns [0, x). Built once a row from whole bytes, so a
// column span costs two look-ups whatever its width.
class RowCounts {
public:
    explicit RowCounts(int32_t stride) : beforeByte_(static_cast<size_t>(stride) + 1) {}

    // Counts the row's black pixels; returns how many there are. The
    // padding past `width` is left out (flipped, a white-is-one page's 0
    // bits there would count as black).
    int32_t Load(const uint8_t* row, int32_t width, bool blackIsOne) {
        row_ = row;
        flip_ = blackIsOne ? 0 : 0xFF;
        const size_t whole = static_cast<size_t>(width) / 8;
        int32_t count = 0;
        for (size_t b = 0; b < whole; ++b) {
            beforeByte_[b] = count;
            count += kBitsSet[row[b] ^ flip_];
        }
        beforeByte_[whole] = count;
        if (width % 8 != 0) count += kBitsSet[(row[whole] ^ flip_) & (0xFF00u >> (width % 8))];
        return count;
    }

    int32_t BlackBefore(int32_t x) const {
        const size_t byte = static_cast<size_t>(x) >> 3;
        const int bits = x & 7;
        if (bits == 0) return beforeByte_[byte];
        const auto head = static_cast<uint8_t>((row_[byte] ^ flip_) & (0xFF00u >> bits));
        return beforeByte_[byte] + kBitsSet[head];
    }

    int32_t IsBlack(int32_t x) const { return ((row_[static_cast<size_t>(x) >> 3] ^ flip_) >> (7 - (x & 7))) & 1; }

private:
    const uint8_t* row_ = nullptr;
    uint8_t flip_ = 0;
    std::vector<int32_t> beforeByte_;
};

// One input row's black area under each output column, in column units.
// A pixel covered whole counts the output width in units.
void RowBlackWeights(const RowCounts& counts, const std::vector<ColumnSpan>& spans, std::vector<int64_t>& weights) {
    const auto wholePixel = static_cast<int64_t>(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        const ColumnSpan& s = spans[i];
        int64_t w = s.firstWeight * counts.IsBlack(s.first);
        if (s.last != s.first) {
            w += s.lastWeight * counts.IsBlack(s.last);
            const int32_t whole = counts.BlackBefore(s.last) - counts.BlackBefore(s.first + 1);
            w += whole * wholePixel;
        }
        weights[i] = w;
    }
}

// The grey of an area of `total` units of which `black` are black.
uint8_t GreyOf(int64_t black, int64_t total) {
    const int64_t white = total - black;
    return static_cast<uint8_t>((white * 255 * 2 + total) / (2 * total));
}

void EmitRow(const std::vector<int64_t>& black, int64_t total, uint8_t* out) {
    for (size_t i = 0; i < black.size(); ++i) out[i] = GreyOf(black[i], total);
}

// The averaging itself, on sizes already checked. Input row y covers
// [y h, (y + 1) h) in units of 1 / h (h the output height) and output row
// j covers [j H, (j + 1) H); rows finish in order, so one accumulator row
// carries the output row that is still open.
void Average(const BilevelPage& page, GreyImage& out) {
    const int32_t inW = page.width;
    const int32_t inH = page.height;
    const int32_t outW = out.width;
    const int32_t outH = out.height;
    const std::vector<ColumnSpan> spans = ColumnSpans(inW, outW);
    RowCounts counts(page.stride);
    std::vector<int64_t> weights(static_cast<size_t>(outW));
    std::vector<int64_t> open(static_cast<size_t>(outW), 0);
    const int64_t total = int64_t{inW} * inH;
    const bool blackIsOne = page.pixelSense == kBlackIsOne;
    for (int32_t y = 0; y < inH; ++y) {
        // Most rows of a fax are white: they add nothing, but still close
        // the output rows they end.
        const bool white = counts.Load(page.Row(y), inW, blackIsOne) == 0;
        if (!white) RowBlackWeights(counts, spans, weights);
        const int64_t top = int64_t{y} * outH;
        const int64_t bottom = top + outH;
        for (int64_t j = top / inH; j < outH && j * inH < bottom; ++j) {
            const int64_t rowEnd = (j + 1) * inH;
            const int64_t overlap = std::min(bottom, rowEnd) - std::max(top, j * inH);
            if (!white) {
                for (size_t i = 0; i < open.size(); ++i) open[i] += overlap * weights[i];
            }
            if (rowEnd > bottom) break;  // the next input row adds to it
            EmitRow(open, total, out.pixels.data() + static_cast<size_t>(j) * outW);
            std::fill(open.begin(), open.end(), 0);
        }
    }
}

}  // namespace

GreySize ThumbnailSize(const BilevelPage& page, int32_t box) {
    if (page.width <= 0 || page.height <= 0 || box <= 0) return {};
    const SquareSize square = SquarePixelSize(page);
    const double longer = std::max(square.width, square.height);
    const double scale = std::min(1.0, box / longer);
    return {RoundedSide(square.width * scale), RoundedSide(square.height * scale)};
}

GreyImage AverageToGrey(const BilevelPage& page, int32_t width, int32_t height) {
    GreyImage out;
    if (!HasRaster(page) || width <= 0 || height <= 0 || width > kMaxPageWidth || height > kMaxPageWidth) return out;
    if (int64_t{width} * height > kMaxGreyPixels) return out;
    try {
        out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        out.width = width;
        out.height = height;
        Average(page, out);
    } catch (const std::bad_alloc&) {
        out = {};
    }
    return out;
}

GreyImage GreyThumbnail(const BilevelPage& page, int32_t box) {
    const GreySize size = ThumbnailSize(page, box);
    return AverageToGrey(page, size.width, size.height);
}

}  // namespace quillon
