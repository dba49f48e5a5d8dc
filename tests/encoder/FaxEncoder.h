// A small CCITT encoder for tests only: Modified Huffman, Group 3 1D with
// EOLs and fill, Group 3 2D with tag bits, and Group 4, in either bit order.
// It writes the same T.4 code lists the decoder's trees are built from, so
// its output is checked against libtiff and netpbm by other tests; here it
// serves to build exact cases (damaged lines, odd fill, height limits).
// Uncompressed mode it codes from the form of its code words, not from the
// decoder's lists.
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

// Pixels [from, to) of `row` in uncompressed mode, after its entrance
// code: image patterns (k < 5 zeros and a one: k whites and a black; five
// zeros and a one: five whites), then the exit code (6 + k zeros and a
// one: k whites) and the tag bit `tag`.
void PutUncompressedPixels(BitWriter& out, const PixelRow& row, int from, int to, int tag);

// A stretch of a row coded in uncompressed mode. It starts where the
// coding first stands at or after `from` (1D: the start of a run; 2D: a0,
// the row's start counting as 0) and ends at `to`, or where it starts if
// that is past `to`; the exit's tag is the colour of the pixel at its
// end (white at the row's end). No stretch when `from` is negative.
struct UncompressedStretch {
    int from = -1;
    int to = -1;
};
void PutOneDimensionalRow(BitWriter& out, const PixelRow& row, UncompressedStretch stretch);
// After the stretch, a0 is its end and b1 lies past it, as after a
// horizontal mode.
void PutTwoDimensionalRow(BitWriter& out, const PixelRow& row, const PixelRow& reference, UncompressedStretch stretch);

enum class Scheme { kMhByteAligned, kMhWordAligned, kG3OneD, kG3TwoD, kG4 };

struct EncodeOptions {
    Scheme scheme = Scheme::kG3OneD;
    int bitOrder = 1;
    int k = 4;  // G3 2D: every k-th line is 1D
    bool byteAlignedEol = false;
    bool leadingEol = true;  // G3: an EOL before the first line
    bool rtc = true;         // G3: return to control after the last line
    bool eofb = true;        // G4: end of facsimile block
    // Row y codes stretches[y] in uncompressed mode; rows past the end
    // code none. (Modified Huffman rows take none.)
    std::vector<UncompressedStretch> stretches = {};
};

std::vector<uint8_t> Encode(const PixelRows& rows, const EncodeOptions& options);

// Test images.
PixelRows BlankRows(int width, int height);
// Text-like content: strokes, boxes, lines and dots of many run lengths,
// including runs past 2560 when the width allows them.
PixelRows PatternRows(int width, int height, uint32_t seed);
// Uncompressed stretches for `height` rows, every kind in turn: none, from
// the row's start, to its end, short, half the row, empty.
std::vector<UncompressedStretch> MixedStretches(int width, int height, uint32_t seed);

}  // namespace quillon::testing
