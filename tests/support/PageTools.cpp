/*
 * Stands between the tests and the codec. One half decodes a buffer and unpacks the page into rows
 * where 1 is black, so that pictures of either pixel sense can be compared. The other half makes
 * input: packed rows, loose bits, Group 3 data with chosen rows damaged, and Group 4 TIFF files
 * from seeded patterns.
 */
#include "tests/support/PageTools.h"

#include <algorithm>
#include "tests/support/TiffBuilder.h"

namespace quillon::testing {

Decoded DecodeBuffer(const std::vector<uint8_t>& data, int coding, int width, int heightLimit, int bitOrder,
                     int pixelSense) {
    Decoded out;
    FaxDecoder decoder;
    const auto order = static_cast<uint8_t>(bitOrder);
    const auto sense = static_cast<uint8_t>(pixelSense);
    if (coding == kCodingG4) {
        decoder.InitG4(data.data(), static_cast<int32_t>(data.size()), order, kG4NoOptions, sense, 3);
        decoder.SetDimensions(width, heightLimit);
        out.result = decoder.DecodeG4Page(out.page);
    } else {
        decoder.Init(data.data(), static_cast<int32_t>(data.size()), order, static_cast<uint8_t>(coding), sense);
        decoder.SetDimensions(width, heightLimit);
        out.result = decoder.DecodePage(out.page);
    }
    return out;
}

PixelRows RowsOf(const BilevelPage& page) {
    PixelRows rows;
    for (int32_t y = 0; y < page.height; ++y) {
        PixelRow row(static_cast<size_t>(page.width));
        const uint8_t* bits = page.Row(y);
        for (int32_t x = 0; x < page.width; ++x) {
            const int bit = (bits[x / 8] >> (7 - x % 8)) & 1;
            // When the page stores black as 0 the bit is flipped, so the result is 1 for black in
            // both senses.
            row[x] = static_cast<uint8_t>(page.pixelSense == kBlackIsOne ? bit : bit ^ 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<uint8_t> PackRows(const PixelRows& rows, int pixelSense) {
    std::vector<uint8_t> out;
    for (const PixelRow& row : rows) {
        // Each row starts on a fresh byte. The unused bits at its end stay 0 in either sense, even
        // where 0 stands for black.
        std::vector<uint8_t> packed((row.size() + 7) / 8, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            const int bit = pixelSense == kBlackIsOne ? row[x] : row[x] ^ 1;
            if (bit) packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

std::string FirstDifference(const PixelRows& expected, const PixelRows& actual) {
    // Heights are compared first, because the loop below indexes both pictures by the same row
    // number.
    if (expected.size() != actual.size()) {
        return "height " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.size());
    }
    for (size_t y = 0; y < expected.size(); ++y) {
        if (expected[y] == actual[y]) continue;
        // If one row is merely shorter, the scan stops at its end and that length is reported as
        // the first difference.
        size_t x = 0;
        while (x < expected[y].size() && x < actual[y].size() && expected[y][x] == actual[y][x]) ++x;
        return "row " + std::to_string(y) + " differs first at pixel " + std::to_string(x);
    }
    return {};
}

std::vector<uint8_t> BitsToBytes(const std::string& bits, int bitOrder) {
    BitWriter writer;
    writer.Put(bits);
    return writer.Bytes(bitOrder);
}

namespace {

// The row 72 pixels wider: a black run across the edge and short runs
// after it, so that no decoder takes the line for one whole up to the
// edge with its tail alone damaged.
PixelRow Overlong(const PixelRow& row) {
    PixelRow wide = row;
    const size_t width = row.size();
    wide.resize(width + 72, 0);
    // With a width of 100, pixels 96 to 103 are black across the edge; then runs of 8 alternate
    // from white at 104 to the end at 171. The row must be at least 4 pixels wide, or the start
    // wraps around and no ink is added.
    for (size_t x = width - 4; x < width + 72; ++x) {
        const size_t past = x < width + 4 ? 0 : (x - width - 4) / 8 + 1;
        wide[x] = past % 2 == 0 ? 1 : 0;
    }
    return wide;
}

// An overlong 2D row needs a reference line of its own width, so the reference gets the same 72
// extra pixels, all white.
PixelRow Widened(const PixelRow& row) {
    PixelRow wide = row;
    wide.resize(row.size() + 72, 0);
    return wide;
}

}  // namespace

std::vector<uint8_t> G3WithDamagedRows(const PixelRows& rows, int k, const std::vector<int>& damaged) {
    BitWriter out;
    const bool twoDimensional = k > 1;
    // The line above the first row counts as all white.
    PixelRow reference(rows.empty() ? 0 : rows[0].size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        // With k = 4, rows 0, 4 and 8 are one-dimensional; with k of 1 or less every row is.
        const bool oneD = !twoDimensional || y % static_cast<size_t>(k) == 0;
        const bool bad = std::find(damaged.begin(), damaged.end(), static_cast<int>(y)) != damaged.end();
        out.PutEol();
        if (twoDimensional) out.Put(oneD ? "1" : "0");
        const PixelRow& row = rows[y];
        if (oneD) {
            PutOneDimensionalRow(out, bad ? Overlong(row) : row);
        } else if (bad) {
            PutTwoDimensionalRow(out, Overlong(row), Widened(reference));
        } else {
            PutTwoDimensionalRow(out, row, reference);
        }
        // The reference is the intended row at its normal width even after a damaged one, so the
        // next 2D row is coded against the picture and not against the overlong line.
        reference = row;
    }
    // Six EOLs in a row make the RTC that ends the page; in 2D data each carries the tag bit 1.
    for (int i = 0; i < 6; ++i) {
        out.PutEol();
        if (twoDimensional) out.Put("1");
    }
    out.PadToByte();
    return out.Bytes();
}

std::vector<uint8_t> PatternG4Tiff(int width, int height, uint32_t seed, int pages) {
    TiffBuilder b;
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    for (int i = 0; i < pages; ++i) b.AddPage(FaxPage(w, h, 4, h, {Encode(PatternRows(width, height, seed), o)}));
    return b.Build();
}

}  // namespace quillon::testing
