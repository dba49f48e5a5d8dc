/*
 * Decodes single fax lines from hand-written strings of code bits and checks the return value, the
 * listed runs, the pixels and how many bits were taken. Each test turns its string into bytes,
 * hands them to a fresh FaxDecoder and calls one of the three line decoders: 1D, 2D or Group 4.
 * LineFixture serves lines of 1728 pixels, NarrowLine the short ones for uncompressed mode. The 2D
 * and Group 4 decoders read a reference run list that must be filled before the call; run lists
 * alternate from white.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/FaxDecoder.h"
#include "codec/RunList.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::BitsToBytes;

constexpr int kWidth = 1728;
// A white line of 1728: make-up 1728, terminating 0.
const std::string kWhiteLine = "010011011 00110101";
const std::string kEol = "000000000001";

// What one line decode needs, at 1728 pixels and with an all-white reference. Init gets a raw
// pointer into data, so the bytes live in the fixture beside the decoder. Build a new fixture for
// each line: the bit position and the row's pixels carry over from one call to the next.
struct LineFixture {
    std::vector<uint8_t> data;
    FaxDecoder decoder;
    std::vector<uint8_t> row = std::vector<uint8_t>(608);
    RowWriter writer;
    RunList current;
    RunList reference;

    explicit LineFixture(const std::string& bits) : data(BitsToBytes(bits)) {
        decoder.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3TwoD, 0);
        decoder.SetDimensions(kWidth, 10);
        writer.Start(row.data(), kWidth, 216);
        current.Allocate(kWidth);
        reference.Allocate(kWidth);
        reference.SetAllWhite(kWidth);
    }
    std::vector<uint32_t> Runs() const {
        return std::vector<uint32_t>(current.items.begin(), current.items.begin() + current.size);
    }
};

// A line that ends in an EOL returns its pixel count even when short, so the caller has to compare
// it with the width: 0111 10 is white 2 and black 3, result 5, after 4 + 2 + 12 = 18 bits. When
// the data stops, the result depends on where: kLineEndOfData once the width is reached,
// kLineOutOfData before it. A bitsTaken of -1 leaves the position unchecked.
TEST(MhLine, ResultsTable) {
    struct Case {
        const char* name;
        std::string bits;
        int result;
        int64_t bitsTaken;
    };
    const Case cases[] = {
        {"whole line and EOL", kWhiteLine + kEol, kWidth, 29},
        {"extra fill before the EOL", kWhiteLine + "0000" + kEol, kWidth, 33},
        {"short line", "0111 10" + kEol, 5, 18},
        {"empty line", kEol, 0, 12},
        {"invalid code", "0111 0000000001", kLineInvalidCode, -1},
        {"data ends after a whole line", kWhiteLine + "0000000", kLineEndOfData, -1},
        {"data ends inside a line", "0111", kLineOutOfData, -1},
    };
    for (const Case& c : cases) {
        LineFixture f(c.bits);
        EXPECT_EQ(f.decoder.DecodeMhLine(f.writer, &f.current), c.result) << c.name;
        if (c.bitsTaken >= 0) {
            EXPECT_EQ(f.decoder.BitAddress(), c.bitsTaken) << c.name;
        }
    }
}

TEST(MhLine, WritesRunsAndListsThem) {
    LineFixture f("0111 10 1000 11" + kEol);  // white 2, black 3, white 3, black 2
    EXPECT_EQ(f.decoder.DecodeMhLine(f.writer, &f.current), 10);
    EXPECT_EQ(f.Runs(), (std::vector<uint32_t>{2, 3, 3, 2}));
    // Sense 0: white pixels are 1 bits.
    EXPECT_EQ(f.row[0], 0b11000111);
    EXPECT_EQ(f.row[1], 0b00000000);
}

// The run list is optional for a 1D line; pixels are written without it. Bytes 0 and 215 are the
// first and last of the 216 in the row, both white.
TEST(MhLine, WithoutARunListStillDecodes) {
    LineFixture f(kWhiteLine + kEol);
    EXPECT_EQ(f.decoder.DecodeMhLine(f.writer, nullptr), kWidth);
    EXPECT_EQ(f.row[0], 0xFF);
    EXPECT_EQ(f.row[215], 0xFF);
}

// With no change in the reference, b1 lies at the width, so a single V0 puts the end of the first
// run at 1728 and finishes the line.
TEST(TwoDLine, VZeroAgainstWhiteIsOneWhiteRun) {
    LineFixture f("1" + kEol);
    EXPECT_EQ(f.decoder.Decode2dLine(f.writer, f.current, f.reference), kWidth);
    EXPECT_EQ(f.Runs(), std::vector<uint32_t>{kWidth});
}

// The reference changes at 10 and 15, and the modes place the next change relative to those. VR1
// gives 11 and VL1 gives 14, so the runs are 11, 3 and 1714. Pass moves a0 to 15 without ending
// the white run, so V0 then makes one run of 1728. Horizontal takes white 2 and black 2, leaving
// a0 at 4, and three V0 follow to 10, 15 and 1728.
TEST(TwoDLine, ModesAgainstAReference) {
    // Reference: white 10, black 5, white 1713.
    const std::vector<uint32_t> ref = {10, 5, 1713};
    struct Case {
        const char* name;
        std::string bits;
        std::vector<uint32_t> runs;
    };
    const Case cases[] = {
        {"V0 V0 V0", "1 1 1", {10, 5, 1713}},
        {"VR1 VL1 V0", "011 010 1", {11, 3, 1714}},
        {"VL3 VR3 V0", "0000010 0000011 1", {7, 11, 1710}},
        {"pass then V0", "0001 1", {1728}},
        {"horizontal", "001 0111 11 1 1 1", {2, 2, 6, 5, 1713}},
    };
    for (const Case& c : cases) {
        LineFixture g(c.bits + kEol);
        // Overwrites the all-white list in place. Writing to items directly leaves size alone, so
        // it has to be set by hand afterwards.
        std::copy(ref.begin(), ref.end(), g.reference.items.begin());
        g.reference.size = 3;
        EXPECT_EQ(g.decoder.Decode2dLine(g.writer, g.current, g.reference), kWidth) << c.name;
        EXPECT_EQ(g.Runs(), c.runs) << c.name;
    }
}

TEST(TwoDLine, ErrorsTable) {
    struct Case {
        const char* name;
        std::string bits;
        int result;
    };
    const Case cases[] = {
        {"an extension T.4 does not define", "0000001110" + kEol, kLineInvalidCode},
        {"EOL inside a horizontal run", "001 " + kEol, kLineUnexpectedEol},
        {"invalid mode", "00000010" + kEol, kLineInvalidCode},
        {"data ends inside the line", "001 0111", kLineOutOfData},
        {"a change left of a0", "0000011 0000010" + kEol, kLineInvalidCode},
    };
    for (const Case& c : cases) {
        LineFixture f(c.bits);
        EXPECT_EQ(f.decoder.Decode2dLine(f.writer, f.current, f.reference), c.result) << c.name;
    }
}

// A Group 4 line ends as soon as it reaches the width. Of the two V0 bits only the first is taken,
// so the position is 1 and the second is left for the next line. total starts at -1 to show that
// the call sets it.
TEST(G4Line, EndsAtTheWidthWithoutAnEol) {
    LineFixture f("1 1");
    int32_t total = -1;
    EXPECT_EQ(f.decoder.DecodeG4Line(f.writer, f.current, f.reference, total), kWidth);
    EXPECT_EQ(total, kWidth);
    EXPECT_EQ(f.decoder.BitAddress(), 1);

    LineFixture eol(kEol);
    EXPECT_EQ(eol.decoder.DecodeG4Line(eol.writer, eol.current, eol.reference, total), kLineUnexpectedEol);

    LineFixture cut("001 0111");
    EXPECT_EQ(cut.decoder.DecodeG4Line(cut.writer, cut.current, cut.reference, total), kLineOutOfData);
}

// --- Uncompressed mode ---
//
// Lines of 12 pixels, hand-coded. 2D lines code against "WWBBBWWBBBBB",
// whose changes are at 2 (black), 5 (white), 7 (black). Every case runs in
// both builds and both bit orders, so the reference cursor's step after a
// stretch is met in StepCursor and in PairCursor.

constexpr int kNarrow = 12;
// Must start with W and be kNarrow long: NarrowLine turns it into runs that count from white, here
// 2, 3, 2 and 5.
const std::string kNarrowReference = "WWBBBWWBBBBB";

// Codes, spelled out: 1D and 2D extensions, image patterns, exit codes
// (their tag bit follows), and the few run and mode codes the cases use.
const std::string E1 = "000000001111 ";
const std::string E2 = "0000001111 ";
// In an image pattern the zeros are whites and the final 1 a black pixel, except in W5, where the
// 1 closes five whites with no black.
const std::string B = "1 ", WB = "01 ", WWB = "001 ", WWWB = "0001 ", WWWWB = "00001 ", W5 = "000001 ";
// Exit codes are six zeros, then one more for each white pixel they add, then a 1: X2 adds two
// whites. X4 has ten zeros, one short of an EOL, so eleven zeros where a stretch's next code
// belongs can only be an EOL.
const std::string X0 = "0000001 ", X1 = "00000001 ", X2 = "000000001 ", X3 = "0000000001 ", X4 = "00000000001 ";
// The tag gives the colour of the run that follows the stretch, 0 for white and 1 for black.
const std::string T0 = "0 ", T1 = "1 ";
const std::string V0 = "1 ", P = "0001 ";

enum LineKind { kMh, kMr, kMmr };

struct StretchCase {
    const char* name;
    LineKind kind;
    std::string bits;
    int result;
    std::string pixels = {};          // the row, when the line is whole
    std::vector<uint32_t> runs = {};  // when the line is whole
    int64_t bitsTaken = -1;           // checked when not negative
    int width = kNarrow;
    bool uncompressedMode = true;
};

struct NarrowLine {
    std::vector<uint8_t> data;
    FaxDecoder decoder;
    std::vector<uint8_t> row;
    RowWriter writer;
    RunList current;
    RunList reference;

    NarrowLine(const StretchCase& c, int bitOrder, bool referenceDecoding)
        : data(BitsToBytes(c.bits, bitOrder)), row(static_cast<size_t>((c.width + 7) / 8)) {
        // InitG4 serves all three kinds of line, since Decode picks the line decoder by itself.
        // Uncompressed mode is switched through the decoder's field below, while the options stay
        // at kG4NoOptions.
        decoder.InitG4(data.data(), static_cast<int32_t>(data.size()), static_cast<uint8_t>(bitOrder), kG4NoOptions, 0,
                       3);
        decoder.SetDimensions(c.width, 1);
        decoder.referenceDecoding = referenceDecoding ? 1 : 0;
        decoder.uncompressedMode = c.uncompressedMode ? 1 : 0;
        writer.Start(row.data(), static_cast<uint32_t>(c.width), static_cast<uint32_t>(row.size()));
        current.Allocate(c.width);
        reference.Allocate(c.width);
        // Each colour change closes the run before it, and the last run is closed after the loop.
        // WWBBBWWBBBBB appends 2 at x = 2, 3 at x = 5, 2 at x = 7, then 5.
        uint32_t run = 0;
        for (size_t x = 0; x < kNarrowReference.size(); ++x) {
            if (x > 0 && kNarrowReference[x] != kNarrowReference[x - 1]) {
                reference.Append(run);
                run = 0;
            }
            ++run;
        }
        reference.Append(run);
    }
    int Decode(LineKind kind) {
        int32_t total = 0;
        switch (kind) {
            case kMh: return decoder.DecodeMhLine(writer, &current);
            case kMr: return decoder.Decode2dLine(writer, current, reference);
            default: return decoder.DecodeG4Line(writer, current, reference, total);
        }
    }
    // Sense 0: white pixels are 1 bits.
    std::string Pixels(int width) const {
        std::string out;
        // The row is packed with its leftmost pixel in the top bit, whatever the order of the
        // coded bits: pixel 9 is bit 6 of byte 1.
        for (int x = 0; x < width; ++x) out += (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1 ? 'W' : 'B';
        return out;
    }
    std::vector<uint32_t> Runs() const {
        return std::vector<uint32_t>(current.items.begin(), current.items.begin() + current.size);
    }
};

// Runs each case four times, for both bit orders and both code readers, with a new NarrowLine each
// time because a decode uses up the data and fills the row.
void ExpectStretchCases(const std::vector<StretchCase>& cases) {
    for (const StretchCase& c : cases) {
        for (int bitOrder : {1, 2}) {
            for (bool tree : {false, true}) {
                NarrowLine line(c, bitOrder, tree);
                const std::string where =
                    std::string(c.name) + (tree ? ", trees" : ", tables") + ", order " + std::to_string(bitOrder);
                EXPECT_EQ(line.Decode(c.kind), c.result) << where;
                if (c.result == c.width) {
                    EXPECT_EQ(line.Pixels(c.width), c.pixels) << where;
                    EXPECT_EQ(line.Runs(), c.runs) << where;
                }
                if (c.bitsTaken >= 0) {
                    EXPECT_EQ(line.decoder.BitAddress(), c.bitsTaken) << where;
                }
            }
        }
    }
}

// Runs alternate from white; pixels of one colour in a row, in the
// stretch and on either side of it, make one run; an empty run only where
// the codes give a run no pixel.
TEST(UncompressedMode, OneDimensionalLines) {
    const std::string w2 = "0111 ", w3 = "1000 ", w5 = "1100 ", w9 = "10100 ", w11 = "01000 ", w64 = "11011 ";
    const std::string b1 = "010 ", b2 = "11 ", b3 = "10 ", b6 = "0010 ";
    // In the first case B, WB, WWB and WWWB give 1 + 2 + 3 + 4 pixels and X2 two whites, 12 in
    // all; its runs open with 0 because the line starts black. After w3 a black run is due, so a
    // stretch opening in white leaves it empty: 3, 0, 9. Where the EOL falls inside a stretch, the
    // position counts it as read: 12 + 2 + 12 = 26.
    ExpectStretchCases({
        {"every image pattern from the line's start",
         kMh,
         E1 + B + WB + WWB + WWWB + X2 + T0 + kEol,
         kNarrow,
         "BWBWWBWWWBWW",
         {0, 1, 1, 1, 2, 1, 3, 1, 2}},
        {"five whites and the longest exit make one run",
         kMh,
         E1 + W5 + X4 + T1 + b3 + kEol,
         kNarrow,
         "WWWWWWWWWBBB",
         {9, 3}},
        {"a tag of the open run's colour: the next code's pixels join it",
         kMh,
         w2 + E1 + B + WB + X0 + T1 + b2 + w5 + kEol,
         kNarrow,
         "WWBWBBBWWWWW",
         {2, 1, 1, 3, 5}},
        {"a tag of the other colour closes the open run",
         kMh,
         E1 + WWB + X0 + T0 + w9 + kEol,
         kNarrow,
         "WWBWWWWWWWWW",
         {2, 1, 9}},
        {"exit whites, then black", kMh, E1 + W5 + X1 + T1 + b6 + kEol, kNarrow, "WWWWWWBBBBBB", {6, 6}},
        {"a stretch to the width closes the last run: tag of the other colour",
         kMh,
         E1 + W5 + W5 + X2 + T1 + kEol,
         kNarrow,
         "WWWWWWWWWWWW",
         {12}},
        {"a stretch to the width closes the last run: tag of its colour",
         kMh,
         E1 + W5 + W5 + X2 + T0 + kEol,
         kNarrow,
         "WWWWWWWWWWWW",
         {12}},
        {"a stretch opening in the other colour leaves an empty run",
         kMh,
         w3 + E1 + W5 + X4 + T1 + kEol,
         kNarrow,
         "WWWWWWWWWWWW",
         {3, 0, 9}},
        {"two stretches",
         kMh,
         E1 + B + X0 + T1 + b1 + w2 + E1 + B + B + X3 + T0 + w3 + kEol,
         kNarrow,
         "BBWWBBWWWWWW",
         {0, 2, 2, 2, 6}},
        {"a make-up code's pixels go on into the stretch",
         kMh,
         w64 + E1 + W5 + X0 + T1 + b1 + kEol,
         70,
         std::string(69, 'W') + "B",
         {69, 1},
         -1,
         70},
        // Eleven zeros across a code boundary, and an exit's tag with the
        // zeros after it, are no EOL to a reader that reads code by code.
        {"white 11 ending in three zeros, then the extension",
         kMh,
         w11 + E1 + B + X0 + T0 + kEol,
         kNarrow,
         "WWWWWWWWWWWB",
         {11, 1}},
        {"a zero tag, then the extension again",
         kMh,
         E1 + X4 + T0 + E1 + W5 + X2 + T1 + b1 + kEol,
         kNarrow,
         "WWWWWWWWWWWB",
         {11, 1}},
        {"a stretch ending the line, then the data", kMh, E1 + W5 + W5 + X2 + T0, kLineEndOfData},
        {"pixels past the width", kMh, E1 + W5 + W5 + WWB + kEol, kLineInvalidCode},
        {"exit whites past the width", kMh, E1 + W5 + W5 + X3 + T0 + kEol, kLineInvalidCode},
        {"a make-up code past the width, then pixels", kMh, w64 + E1 + B + kEol, kLineInvalidCode},
        {"an EOL inside the stretch", kMh, E1 + WB + kEol, kLineUnexpectedEol, "", {}, 26},
        {"an EOL right after the extension", kMh, E1 + kEol, kLineUnexpectedEol, "", {}, 24},
        {"the data ends inside the stretch", kMh, E1 + WB, kLineOutOfData},
        {"an extension T.4 does not define", kMh, "000000001110 " + kEol, kLineInvalidCode},
        {"uncompressed mode off", kMh, E1 + B + X0 + T1 + kEol, kLineInvalidCode, "", {}, -1, kNarrow, false},
    });
}

// After a stretch a0 is its end, in the tag's colour, and b1 the first
// change past it to the other colour, as after a horizontal mode.
TEST(UncompressedMode, TwoDimensionalLines) {
    // After WWB and a black tag a0 is 3 in black, so b1 is the change to white at 5 and three V0
    // go to 5, 7 and 12. A stretch that reaches the width still has its exit code and tag read
    // before a Group 4 line ends: 1 + 10 + 3 + 6 + 9 + 1 = 30 bits, and the 1111 after them stays
    // unread.
    ExpectStretchCases({
        {"at the line's start, then V0 from its end",
         kMr,
         E2 + WWB + X0 + T1 + V0 + V0 + V0 + kEol,
         kNarrow,
         "WWBBBWWBBBBB",
         {2, 3, 2, 5}},
        {"after V0, the colour changing twice and the tag a third time",
         kMr,
         V0 + E2 + B + WB + X0 + T0 + V0 + V0 + kEol,
         kNarrow,
         "WWBWBWWBBBBB",
         {2, 1, 1, 1, 2, 5}},
        // Here b1 steps back to the change before it: a stretch in white
        // from 0 to 3 leaves b1 at 7 (the first change to black past 3);
        // a black pixel at 3 then makes b1 the change to white at 5.
        {"b1 steps back after a change of colour",
         kMr,
         E2 + X3 + T0 + E2 + B + X0 + T1 + V0 + V0 + V0 + kEol,
         kNarrow,
         "WWWBBWWBBBBB",
         {3, 2, 2, 5}},
        {"after a pass mode", kMr, P + E2 + B + X0 + T1 + V0 + kEol, kNarrow, "WWWWWBBBBBBB", {5, 7}},
        {"reaching the width, then the EOL",
         kMr,
         V0 + E2 + B + B + B + WB + WWWWB + X0 + T0 + kEol,
         kNarrow,
         "WWBBBWBWWWWB",
         {2, 3, 1, 1, 4, 1}},
        {"reaching the width with a tag of the last run's colour",
         kMr,
         V0 + E2 + B + B + B + WB + WWWWB + X0 + T1 + kEol,
         kNarrow,
         "WWBBBWBWWWWB",
         {2, 3, 1, 1, 4, 1}},
        {"pixels past the width", kMr, E2 + W5 + W5 + WWB + kEol, kLineInvalidCode},
        {"an EOL inside the stretch", kMr, V0 + E2 + B + kEol, kLineUnexpectedEol, "", {}, 24},
        {"the data ends inside the stretch", kMr, E2 + B + B, kLineOutOfData},
        {"uncompressed mode off", kMr, E2 + B + X0 + T1 + kEol, kLineInvalidCode, "", {}, -1, kNarrow, false},
        {"the 1D extension in a horizontal mode", kMr, "001 " + E1 + kEol, kLineInvalidCode},
        {"G4: a stretch that reaches the width ends the line",
         kMmr,
         V0 + E2 + B + B + B + W5 + X2 + T1 + "1111",
         kNarrow,
         "WWBBBWWWWWWW",
         {2, 3, 7},
         30},
        {"G4: the same with a tag of the last run's colour",
         kMmr,
         V0 + E2 + B + B + B + W5 + X2 + T0 + "1111",
         kNarrow,
         "WWBBBWWWWWWW",
         {2, 3, 7},
         30},
        {"G4: b1 steps back",
         kMmr,
         E2 + X3 + T0 + E2 + B + X0 + T1 + V0 + V0 + V0,
         kNarrow,
         "WWWBBWWBBBBB",
         {3, 2, 2, 5},
         43},
        {"G4: pixels past the width", kMmr, E2 + W5 + W5 + WWB, kLineInvalidCode},
        {"G4: an EOL inside the stretch", kMmr, E2 + WB + kEol, kLineUnexpectedEol},
        {"G4: the data ends inside the stretch", kMmr, E2 + WB, kLineOutOfData},
    });
}

}  // namespace
}  // namespace quillon
