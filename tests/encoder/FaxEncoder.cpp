/*
 * Encodes rows of pixels, 0 for white and 1 for black, as fax data in the MH, Group 3 and Group 4
 * schemes, and makes the rows and stretches to feed it. Encode picks a one- or two-dimensional row
 * function for each line and adds line ends, padding and end marks. The row functions turn pixels
 * into runs or modes and look up their codes, and every bit goes through one BitWriter. Bits are
 * collected most significant first; the requested bit order is applied only when the bytes are
 * taken out.
 */
#include "tests/encoder/FaxEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "codec/BitReversal.h"
#include "codec/CodeTables.h"

namespace quillon::testing {

// Other characters than 0 and 1 are skipped, so a bit string may contain separators. A byte is
// added only when its first bit arrives; bit 10, for example, goes into the second byte as 0x80 >>
// 2 = 0x20.
void BitWriter::Put(std::string_view bits) {
    for (char c : bits) {
        if (c != '0' && c != '1') continue;
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if (c == '1') bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
        ++bitCount_;
    }
}

// The highest of the `count` bits goes first: value 5 with count 4 gives 0101.
void BitWriter::PutValue(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Put(((value >> i) & 1) ? "1" : "0");
}

void BitWriter::PadToByte() {
    while (bitCount_ % 8 != 0) Put("0");
}

void BitWriter::PadToEvenByte() {
    PadToByte();
    // Even is counted from the start of the whole stream, not from the start of the row.
    if (bytes_.size() % 2 != 0) Put("00000000");
}

// An EOL is 12 bits long, so starting it at bit 4 of a byte makes it end on a byte boundary. The
// fill is zeros, which only lengthen the run of zeros an EOL begins with.
void BitWriter::FillBeforeEol() {
    while (bitCount_ % 8 != 4) Put("0");
}

// The bits are reversed in a copy, so the writer can go on or be read again in the other order.
std::vector<uint8_t> BitWriter::Bytes(int bitOrder) const {
    std::vector<uint8_t> out = bytes_;
    if (bitOrder == 2) {
        for (uint8_t& b : out) b = kBitReversal[b];
    }
    return out;
}

namespace {

// `run` indexes the table directly and must be 0 to 63.
std::string_view TerminatingCode(int colour, int run) {
    return colour == 0 ? t4::kWhiteTerminating[run].bits : t4::kBlackTerminating[run].bits;
}

// `run` must be a multiple of 64 from 64 to 2560. From 1792 up both colours share one table, where
// 1792 is index 0 and 2560 index 12.
std::string_view MakeUpCode(int colour, int run) {
    if (run >= 1792) return t4::kExtendedMakeUp[(run - 1792) / 64].bits;
    return colour == 0 ? t4::kWhiteMakeUp[run / 64 - 1].bits : t4::kBlackMakeUp[run / 64 - 1].bits;
}

// Changing elements as T.4 defines them: position p (0..width) where the
// colour differs from the pixel before it; the pixel before the row is
// white and `width` always counts as a change.
int Pixel(const PixelRow& row, int p) { return p < 0 || p >= static_cast<int>(row.size()) ? 0 : row[p]; }

// With `after` at -1 the search starts at pixel 0 and compares it with the white pixel before the
// row, so a row that starts black has a change at 0.
int NextChange(const PixelRow& row, int after) {
    const int width = static_cast<int>(row.size());
    for (int p = after + 1; p < width; ++p) {
        if (row[p] != Pixel(row, p - 1)) return p;
    }
    return width;
}

// b1: the first change after a0 to the colour opposite to a0's colour.
int FindB1(const PixelRow& reference, int a0, int colour) {
    // Changes to a0's own colour are skipped. For reference 0 0 1 1 0 0 and a0 = 2, colour 1 gives
    // 4, while colour 0 passes over 4 and gives the width, 6.
    int p = NextChange(reference, a0);
    while (p < static_cast<int>(reference.size()) && reference[p] == colour) p = NextChange(reference, p);
    return p;
}

// `delta` is a1 - b1 and must be -3 to 3. Adding 3 makes it an index: -3 gives VL3, 0 gives V0.
void PutVertical(BitWriter& out, int delta) {
    static constexpr t4::Mode kByDelta[7] = {t4::kModeVL3, t4::kModeVL2, t4::kModeVL1, t4::kModeV0,
                                             t4::kModeVR1, t4::kModeVR2, t4::kModeVR3};
    out.Put(t4::kModeCodes[kByDelta[delta + 3]].bits);
}

}  // namespace

// The terminating code is written even for a rest of 0, because it is what ends a run. A run of
// 5200 becomes 2560, 2560, 64 and 16.
void PutRun(BitWriter& out, int colour, int run) {
    while (run > 2560) {
        out.Put(MakeUpCode(colour, 2560));
        run -= 2560;
    }
    if (run >= 64) {
        out.Put(MakeUpCode(colour, run / 64 * 64));
        run %= 64;
    }
    out.Put(TerminatingCode(colour, run));
}

// Runs alternate from white, so a row that starts black begins with a 0: pixels 1 1 0 give 0, 2,
// 1. An empty row gives a single 0.
std::vector<int> RowRuns(const PixelRow& row) {
    std::vector<int> runs;
    int colour = 0;
    int length = 0;
    for (uint8_t pixel : row) {
        if (pixel != colour) {
            runs.push_back(length);
            colour = pixel;
            length = 0;
        }
        ++length;
    }
    runs.push_back(length);
    return runs;
}

void PutOneDimensionalRow(BitWriter& out, const PixelRow& row) { PutOneDimensionalRow(out, row, {}); }

void PutTwoDimensionalRow(BitWriter& out, const PixelRow& row, const PixelRow& reference) {
    PutTwoDimensionalRow(out, row, reference, {});
}

// Up to four whites and the black after them are written as that many zeros and a 1; five whites
// become 000001 with no black. The exit code is six zeros, the whites still waiting, a 1 and the
// tag, which names the colour of the next run. White, white, black, white gives 001, then 00000001
// and the tag.
void PutUncompressedPixels(BitWriter& out, const PixelRow& row, int from, int to, int tag) {
    size_t whites = 0;
    for (int x = from; x < to; ++x) {
        if (row[static_cast<size_t>(x)] == 0) {
            if (++whites == 5) {
                out.Put("000001");
                whites = 0;
            }
            continue;
        }
        out.Put(std::string(whites, '0') + "1");
        whites = 0;
    }
    out.Put(std::string(6 + whites, '0') + "1" + (tag != 0 ? "1" : "0"));
}

namespace {

// Where a stretch that starts at `start` ends, and its tag.
int StretchEnd(const PixelRow& row, int start, UncompressedStretch stretch) {
    // An end before the start gives an empty stretch, and an end past the row is cut to its width.
    return std::max(start, std::min(stretch.to, static_cast<int>(row.size())));
}

}  // namespace

// Runs from a run's start at x in `colour` (which the pixel there has but
// for a row that starts black), one stretch where it is due.
void PutOneDimensionalRow(BitWriter& out, const PixelRow& row, UncompressedStretch stretch) {
    const int width = static_cast<int>(row.size());
    bool due = stretch.from >= 0;
    int x = 0;
    int colour = 0;
    do {
        // The stretch begins at the first run start at or after `from`, so it may start later than
        // asked, or not at all if no run starts there.
        if (due && x >= stretch.from && x < width) {
            const int end = StretchEnd(row, x, stretch);
            const int tag = Pixel(row, end);
            out.Put("000000001111");
            PutUncompressedPixels(out, row, x, end, tag);
            x = end;
            colour = tag;
            // Cleared so that an empty stretch, which leaves x where it was, is not written again
            // for ever.
            due = false;
            continue;
        }
        // The run is 0 when the row starts black, which gives the white run that must come first.
        // The loop tests at its end, so a row without pixels still gets one white run of 0.
        int run = 0;
        while (x + run < width && row[static_cast<size_t>(x + run)] == colour) ++run;
        PutRun(out, colour, run);
        x += run;
        colour ^= 1;
    } while (x < width);
}

void PutTwoDimensionalRow(BitWriter& out, const PixelRow& row, const PixelRow& reference, UncompressedStretch stretch) {
    const int width = static_cast<int>(row.size());
    bool due = stretch.from >= 0;
    // a0 starts on the imaginary white pixel before the row, so that a change at pixel 0 can still
    // be found.
    int a0 = -1;
    int colour = 0;
    while (a0 < width) {
        if (due && std::max(a0, 0) >= stretch.from) {
            const int start = std::max(a0, 0);
            const int end = StretchEnd(row, start, stretch);
            const int tag = Pixel(row, end);
            out.Put("0000001111");
            PutUncompressedPixels(out, row, start, end, tag);
            a0 = end;
            colour = tag;
            due = false;
            continue;
        }
        const int a1 = NextChange(row, a0);
        const int b1 = FindB1(reference, a0, colour);
        const int b2 = NextChange(reference, b1);
        // Pass mode: the reference run b1 to b2 ends before the next change here. a0 moves below
        // b2 and the colour stays.
        if (b2 < a1) {
            out.Put(t4::kModeCodes[t4::kModePass].bits);
            a0 = b2;
            continue;
        }
        if (std::abs(a1 - b1) <= 3) {
            PutVertical(out, a1 - b1);
            a0 = a1;
            colour ^= 1;
            continue;
        }
        const int a2 = NextChange(row, a1);
        out.Put(t4::kModeCodes[t4::kModeHorizontal].bits);
        // The first run is counted from pixel 0, not from -1: with a1 at 5 it is 5 long. Two runs
        // are written, so the colour is the same again afterwards.
        PutRun(out, colour, a1 - (a0 < 0 ? 0 : a0));
        PutRun(out, colour ^ 1, a2 - a1);
        a0 = a2;
    }
}

std::vector<uint8_t> Encode(const PixelRows& rows, const EncodeOptions& options) {
    BitWriter out;
    const bool g3 = options.scheme == Scheme::kG3OneD || options.scheme == Scheme::kG3TwoD;
    const bool twoD = options.scheme == Scheme::kG3TwoD;
    // In the two-dimensional scheme a tag bit follows each EOL: 1 when the next row is coded
    // one-dimensionally, 0 when it refers to the row above.
    auto eol = [&](int tag) {
        if (options.byteAlignedEol) out.FillBeforeEol();
        out.PutEol();
        if (twoD) out.PutValue(static_cast<uint32_t>(tag), 1);
    };

    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    // The first Group 4 row refers to an all-white row. The width comes from the first row, and
    // the others are expected to match it.
    PixelRow reference(static_cast<size_t>(width), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        // With k = 4, rows 0, 4 and 8 are one-dimensional. Group 4 has no such rows.
        const bool oneDLine = options.scheme != Scheme::kG4 && (!twoD || y % options.k == 0);
        if (g3 && (y > 0 || options.leadingEol)) eol(oneDLine ? 1 : 0);
        const bool mh = options.scheme == Scheme::kMhByteAligned || options.scheme == Scheme::kMhWordAligned;
        const UncompressedStretch stretch =
            !mh && y < options.stretches.size() ? options.stretches[y] : UncompressedStretch{};
        if (oneDLine) {
            PutOneDimensionalRow(out, rows[y], stretch);
        } else {
            PutTwoDimensionalRow(out, rows[y], reference, stretch);
        }
        reference = rows[y];
        if (options.scheme == Scheme::kMhByteAligned) out.PadToByte();
        if (options.scheme == Scheme::kMhWordAligned) out.PadToEvenByte();
    }
    if (g3 && options.rtc) {
        // Six EOLs in a row end a Group 3 page; in the two-dimensional scheme each carries tag 1.
        for (int i = 0; i < 6; ++i) eol(1);
    }
    if (options.scheme == Scheme::kG4 && options.eofb) {
        // Group 4 ends with two plain EOLs, written directly so that they get neither tag nor
        // fill.
        out.PutEol();
        out.PutEol();
    }
    out.PadToByte();
    return out.Bytes(options.bitOrder);
}

PixelRows BlankRows(int width, int height) {
    return PixelRows(static_cast<size_t>(height), PixelRow(static_cast<size_t>(width), 0));
}

// The same seed gives the same picture. `width` must be at least 1, since it is used as a divisor.
PixelRows PatternRows(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    PixelRows rows = BlankRows(width, height);
    // Clips to the picture, so the shapes below may run over any edge.
    auto fill = [&](int y, int x0, int x1) {
        if (y < 0 || y >= height) return;
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) rows[y][x] = 1;
    };
    // A frame, a long rule, some dots and slanted strokes, and glyph-like
    // blocks of random small runs.
    for (int y = 0; y < height; ++y) {
        fill(y, 0, 2);
        fill(y, width - 3, width);
    }
    fill(1, 0, width);
    fill(height / 2, width / 8, width - width / 8);
    // Each row moves the stroke 7 pixels to the right and wraps: at width 100, row 15 starts at
    // 105 % 100 = 5.
    for (int y = 0; y < height; ++y) fill(y, (y * 7) % width, (y * 7) % width + 3);
    for (int block = 0; block < height / 4; ++block) {
        const int y0 = static_cast<int>(rng() % height);
        const int x0 = static_cast<int>(rng() % width);
        const int h = 1 + static_cast<int>(rng() % 12);
        const int w = 1 + static_cast<int>(rng() % 40);
        for (int y = y0; y < y0 + h; ++y) {
            // About one row in three of a block stays as it was, and the left edge shifts by 0 to
            // 4 pixels, which gives uneven changes from row to row.
            if (rng() % 3 != 0) fill(y, x0 + static_cast<int>(rng() % 5), x0 + w);
        }
    }
    // Single pixels, including the first and last of a row.
    fill(height - 1, 0, 1);
    fill(height - 1, width - 1, width);
    return rows;
}

std::vector<UncompressedStretch> MixedStretches(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<UncompressedStretch> out;
    for (int y = 0; y < height; ++y) {
        // Both numbers are drawn for every row, even where the case ignores them, so changing one
        // case does not shift the values of later rows.
        const int from = static_cast<int>(rng() % static_cast<uint32_t>(width));
        const int length = 1 + static_cast<int>(rng() % 40);
        switch (y % 6) {
            case 0: out.push_back({}); break;
            case 1: out.push_back({0, length}); break;
            case 2: out.push_back({from, width}); break;
            case 3: out.push_back({from, from + length}); break;
            case 4: out.push_back({from, from + width / 2}); break;
            // The end lies before the start, which StretchEnd turns into an empty stretch: entry
            // and exit codes with no pixels between.
            default: out.push_back({from, from - 1}); break;
        }
    }
    return out;
}

}  // namespace quillon::testing
