// A small CCITT encoder for tests only: Modified Huffman, Group 3 1D with
// EOLs and fill, Group 3 2D with tag bits, and Group 4, in either bit order.
// It writes the same T.4 code lists the decoder's trees are built from, so
// its output is checked against libtiff and netpbm by other tests; here it
// serves to build exact cases (damaged lines, odd fill, height limits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::testing {

// One row of pixels, one byte per pixel: 1 = black, 0 = white.
using PixelRow = std::vector<uint8_t>;
using PixelRows = std::vector<PixelRow>;

// Collects bits in transmission order.
class BitWriter {
public:
    void Put(std::string_view bits);  // e.g. "0111"; spaces are ignored
    void PutValue(uint32_t value, int count);
    void PadToByte();
    void PadToEvenByte();
    // Zeros so that the next EOL ends on a byte boundary.
    void FillBeforeEol();
    void PutEol() { Put("000000000001"); }
    size_t BitCount() const { return bitCount_; }
    // The bytes, with the bits of each byte reversed for bit order 2.
    std::vector<uint8_t> Bytes(int bitOrder = 1) const;

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

// Make-up codes as needed, then the terminating code of `run` pixels.
void PutRun(BitWriter& out, int colour, int run);
// The runs of a row, alternating white and black, starting with white.
std::vector<int> RowRuns(const PixelRow& row);
void PutOneDimensionalRow(BitWriter& out, const PixelRow& row);
// T.4 two-dimensional coding of `row` against `reference`.
void PutTwoDimensionalRow(BitWriter& out, const PixelRow& row, const PixelRow& reference);

enum class Scheme { kMhByteAligned, kMhWordAligned, kG3OneD, kG3TwoD, kG4 };

struct EncodeOptions {
    Scheme scheme = Scheme::kG3OneD;
    int bitOrder = 1;
    int k = 4;                 // G3 2D: every k-th line is 1D
    bool byteAlignedEol = false;
    bool leadingEol = true;    // G3: an EOL before the first line
    bool rtc = true;           // G3: return to control after the last line
    bool eofb = true;          // G4: end of facsimile block
};

std::vector<uint8_t> Encode(const PixelRows& rows, const EncodeOptions& options);

// Test images.
PixelRows BlankRows(int width, int height);
// Text-like content: strokes, boxes, lines and dots of many run lengths,
// including runs past 2560 when the width allows them.
PixelRows PatternRows(int width, int height, uint32_t seed);

}  // namespace quillon::testing
