/*
 * Encodes whole pages with the tests' own encoder, or builds damaged ones bit by bit, decodes them
 * and compares the rows that come out. BitWriter collects the codes, DecodeBuffer or a FaxDecoder
 * set up by hand turns them into a BilevelPage, and FirstDifference gives an empty string when the
 * rows agree. A decoder set up by hand gets Init or InitG4 first, then SetDimensions, then the
 * page call. For damaged data the tests fix which rows are kept and, in most cases, what the page
 * call returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/CancelFlag.h"
#include "codec/FaxDecoder.h"
#include "codec/Limits.h"
#include "codec/RunList.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::BitWriter;
using testing::DecodeBuffer;
using testing::Encode;
using testing::EncodeOptions;
using testing::FirstDifference;
using testing::PatternRows;
using testing::PixelRow;
using testing::PixelRows;
using testing::RowsOf;
using testing::Scheme;

struct SchemeCase {
    const char* name;
    Scheme scheme;
    int coding;
    bool byteAlignedEol;
    int k;
};

const SchemeCase kSchemes[] = {
    {"MH byte aligned", Scheme::kMhByteAligned, kCodingMhByteAligned, false, 1},
    {"MH word aligned", Scheme::kMhWordAligned, kCodingMhWordAligned, false, 1},
    {"G3 1D", Scheme::kG3OneD, kCodingG3OneD, false, 1},
    {"G3 1D, EOLs byte aligned", Scheme::kG3OneD, kCodingG3OneD, true, 1},
    {"G3 2D, K=2", Scheme::kG3TwoD, kCodingG3TwoD, false, 2},
    {"G3 2D, K=4, EOLs byte aligned", Scheme::kG3TwoD, kCodingG3TwoD, true, 4},
    {"G3 2D, one 1D line", Scheme::kG3TwoD, kCodingG3TwoD, false, 1000},
    {"G4", Scheme::kG4, kCodingG4, false, 1},
};

EncodeOptions OptionsFor(const SchemeCase& s, int bitOrder) {
    EncodeOptions o;
    o.scheme = s.scheme;
    o.bitOrder = bitOrder;
    o.byteAlignedEol = s.byteAlignedEol;
    o.k = s.k;
    return o;
}

// The widths include one that does not fill its bytes: 13 pixels take two bytes with three bits
// over. The limit of 100 is above the 48 rows, so the end of each page has to come from the data.
// Both senses must give the same rows, since sense changes how pixels are stored and not what they
// mean.
TEST(PageDecoders, RoundTripEveryCodingWidthBitOrderAndSense) {
    for (const SchemeCase& s : kSchemes) {
        for (int width : {1728, 2432, 4864, 1000, 13}) {
            const PixelRows rows = PatternRows(width, 48, static_cast<uint32_t>(width));
            for (int bitOrder : {1, 2}) {
                for (int sense : {0, 1}) {
                    const auto data = Encode(rows, OptionsFor(s, bitOrder));
                    const auto out = DecodeBuffer(data, s.coding, width, 100, bitOrder, sense);
                    const std::string where = std::string(s.name) + " width " + std::to_string(width) + " order " +
                                              std::to_string(bitOrder) + " sense " + std::to_string(sense);
                    EXPECT_EQ(out.result, 0) << where;
                    EXPECT_EQ(FirstDifference(rows, RowsOf(out.page)), "") << where;
                    EXPECT_EQ(out.page.coding, s.coding) << where;
                    EXPECT_EQ(out.page.bitOrder, bitOrder) << where;
                    EXPECT_EQ(out.page.pixelSense, sense) << where;
                }
            }
        }
    }
}

// The stride is 2432 / 8 = 304 bytes. The height is the number of rows decoded, 10, while the
// buffer is made for the limit of 50, so height times stride can be far less than the buffer's
// size.
TEST(PageDecoders, PageFieldsFollowTheDecoder) {
    const PixelRows rows = PatternRows(2432, 10, 1);
    const auto data = Encode(rows, {});
    const auto out = DecodeBuffer(data, kCodingG3OneD, 2432, 50);
    const BilevelPage& p = out.page;
    EXPECT_EQ(p.width, 2432);
    EXPECT_EQ(p.stride, 304);
    EXPECT_EQ(p.height, 10);
    EXPECT_EQ(p.planes, 1);
    EXPECT_EQ(p.bitsPerPixel, 1);
    EXPECT_EQ(p.codedSize, static_cast<int32_t>(data.size()));
    EXPECT_EQ(p.paperSize, kPaperA3);
    EXPECT_EQ(p.xResolution, 200);
    EXPECT_EQ(p.yResolution, 100);
    EXPECT_EQ(p.resolutionUnit, 2);
    // The buffer has room for the height limit.
    EXPECT_GE(p.pixels.size(), size_t{304} * 50);
}

TEST(PageDecoders, HeightLimitKeepsTheLastLineThatFitted) {
    const PixelRows rows = PatternRows(1728, 30, 7);
    const PixelRows first(rows.begin(), rows.begin() + 12);
    for (const SchemeCase& s : kSchemes) {
        const auto out = DecodeBuffer(Encode(rows, OptionsFor(s, 1)), s.coding, 1728, 12);
        EXPECT_EQ(FirstDifference(first, RowsOf(out.page)), "") << s.name;
    }
}

// At 65535 pixels a row takes 8192 bytes, and 65536 such rows make 512 MiB exactly; one row more
// is refused. A width of 65536 is refused even with 10 rows, so the width has a limit of its own.
// The width of 77 and the null pixels show that a refused call leaves the caller's page as it was.
TEST(PageDecoders, RefuseSizesBeforeAllocating) {
    const auto data = Encode(PatternRows(64, 4, 1), {});
    struct Size {
        int width;
        int heightLimit;
    };
    for (const Size& z :
         {Size{0, 10}, Size{-1, 10}, Size{65536, 10}, Size{1728, 0}, Size{1728, -5}, Size{65535, 65537}}) {
        for (int coding : {3, 4, 5, 6, 7}) {
            BilevelPage page;
            page.width = 77;  // a page the refusal must not touch
            FaxDecoder d;
            d.Init(data.data(), static_cast<int32_t>(data.size()), 1, static_cast<uint8_t>(coding), 0);
            d.SetDimensions(z.width, z.heightLimit);
            const int r = coding == 7 ? d.DecodeG4Page(page) : d.DecodePage(page);
            EXPECT_EQ(r, -1) << z.width << "x" << z.heightLimit << " coding " << coding;
            EXPECT_EQ(page.width, 77);
            EXPECT_FALSE(page.pixels);
        }
    }
    // The largest raster allowed is 512 MiB.
    EXPECT_TRUE(IsAcceptablePageSize(65535, 65536));
    EXPECT_FALSE(IsAcceptablePageSize(65535, 65537));
}

// The thumbnail worker raises the flag when the user moves on; a page
// decoder then ends within a row, in every coding and with either code
// reader, and leaves no raster byte as the allocator gave it. (Group 4
// white lines under white ones, a single bit each, are let through 256
// at a time.) A flag that stays down changes nothing.
TEST(PageDecoders, ARaisedCancelFlagEndsThePageWithinARow) {
    const PixelRows text = PatternRows(1728, 200, 5);
    const PixelRows white(1000, PixelRow(1728, 0));
    for (const SchemeCase& s : kSchemes) {
        for (const PixelRows* page : {&text, &white}) {
            const PixelRows& rows = *page;
            const auto data = Encode(rows, OptionsFor(s, 1));
            const int32_t rowsLeft = s.coding == kCodingG4 && page == &white ? 256 : 1;
            for (bool reference : {false, true}) {
                for (bool raised : {false, true}) {
                    const std::string where = std::string(s.name) + (page == &white ? ", white" : ", text") +
                                              (reference ? ", code trees" : ", tables") +
                                              (raised ? ", raised" : ", lowered");
                    CancelFlag flag{raised};
                    FaxDecoder d;
                    d.cancel = &flag;
                    d.referenceDecoding = reference ? 1 : 0;
                    BilevelPage decoded;
                    const auto height = static_cast<int32_t>(rows.size());
                    if (s.coding == kCodingG4) {
                        d.InitG4(data.data(), static_cast<int32_t>(data.size()), 1, kG4NoOptions, 0, 3);
                        d.SetDimensions(1728, height);
                        d.DecodeG4Page(decoded);
                    } else {
                        d.Init(data.data(), static_cast<int32_t>(data.size()), 1, static_cast<uint8_t>(s.coding), 0);
                        d.SetDimensions(1728, height);
                        d.DecodePage(decoded);
                    }
                    if (!raised) {
                        EXPECT_EQ(FirstDifference(rows, RowsOf(decoded)), "") << where;
                        continue;
                    }
                    EXPECT_LE(decoded.height, rowsLeft) << where;
                    ASSERT_TRUE(decoded.pixels) << where;
                    // Bytes from here on belong to rows that were not finished. The buffer covers
                    // the whole height limit, so they are there to be read, and each must have
                    // been set to 0.
                    const size_t done = static_cast<size_t>(decoded.height) * static_cast<size_t>(decoded.stride);
                    const uint8_t* raster = decoded.pixels.data();
                    const auto rest =
                        std::count_if(raster + done, raster + decoded.pixels.size(), [](uint8_t b) { return b != 0; });
                    EXPECT_EQ(rest, 0) << where;
                }
            }
        }
    }
}

TEST(PageDecoders, UnknownCodingIsRefused) {
    const auto data = Encode(PatternRows(64, 4, 1), {});
    for (int coding : {0, 1, 2, 8, 99}) {
        EXPECT_EQ(DecodeBuffer(data, coding, 64, 10).result, -1) << coding;
    }
}

// --- Group 3 1D ---

// Hand-made Group 3 1D data: each element a line of runs (or raw bits),
// every line preceded by an EOL.
struct G3Builder {
    BitWriter bits;
    // Writes the runs it is given without checking their sum, so a test can make lines that are
    // too short or too long. Runs alternate from white, so a line that starts black needs a first
    // run of 0.
    void Line(const std::vector<int>& runs) {
        bits.PutEol();
        int colour = 0;
        for (int run : runs) {
            testing::PutRun(bits, colour, run);
            colour ^= 1;
        }
    }
    void Raw(const std::string& text) { bits.Put(text); }
    // Closes the page with six EOLs and pads it. This adds to the bits, so call it once, after the
    // last line.
    std::vector<uint8_t> Bytes() {
        for (int i = 0; i < 6; ++i) bits.PutEol();
        bits.PadToByte();
        return bits.Bytes();
    }
};

// The pixels the decoder should give for runs passed to Line, 0 for white and 1 for black. A run
// of 0 adds nothing but still turns the colour: {0, 1728} is a black row.
PixelRow RowOfRuns(const std::vector<int>& runs) {
    PixelRow row;
    int colour = 0;
    for (int run : runs) {
        row.insert(row.end(), static_cast<size_t>(run), static_cast<uint8_t>(colour));
        colour ^= 1;
    }
    return row;
}

// Lines of 1727 and 1800 pixels and an empty one, which is two EOLs in a row, give no rows, and
// the next good line takes the place they would have had. Unlike an invalid code, a wrong length
// leaves the result at 0.
TEST(G3OneD, ShortAndLongLinesAreDroppedAndTheirRowReused) {
    G3Builder g;
    g.Line({100, 1627});      // 1727 pixels
    g.Line({200, 28, 1500});  // good
    g.Line({1000, 800});      // 1800 pixels: overlong
    g.Line({});               // nothing: an empty line
    g.Line({0, 1728});        // good, starts black
    const auto out = DecodeBuffer(g.Bytes(), kCodingG3OneD, 1728, 100);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(FirstDifference({RowOfRuns({200, 28, 1500}), RowOfRuns({0, 1728})}, RowsOf(out.page)), "");
}

// An invalid code makes the page call return 1, yet the lines before and after it are kept. The
// damage falls in a black run, so the last line, which opens with white 5, shows that the colour
// goes back to white at the EOL.
TEST(G3OneD, InvalidCodeDropsTheLineAndResumesWhiteAfterTheNextEol) {
    G3Builder g;
    g.Line({300, 1428});
    // A line damaged during a black run: white 100, then a bit string that
    // is no black code.
    g.bits.PutEol();
    testing::PutRun(g.bits, 0, 100);
    g.Raw("0000000001 1");
    g.Line({5, 5, 1718});
    const auto out = DecodeBuffer(g.Bytes(), kCodingG3OneD, 1728, 100);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(FirstDifference({RowOfRuns({300, 1428}), RowOfRuns({5, 5, 1718})}, RowsOf(out.page)), "");
}

TEST(G3OneD, LastLineWithoutEolCounts) {
    testing::EncodeOptions o;
    o.rtc = false;
    const PixelRows rows = PatternRows(1728, 5, 3);
    const auto out = DecodeBuffer(Encode(rows, o), kCodingG3OneD, 1728, 100);
    EXPECT_EQ(FirstDifference(rows, RowsOf(out.page)), "");
}

// The 20 bits before the first EOL hold no run of eleven zeros, so they cannot pass for one. They
// are skipped, and the page has one row.
TEST(G3OneD, JunkBeforeTheFirstEolAddsNoRow) {
    G3Builder g;
    g.Raw("1011 0110 0101 1110 1100");
    g.Line({864, 864});
    const auto out = DecodeBuffer(g.Bytes(), kCodingG3OneD, 1728, 100);
    EXPECT_EQ(FirstDifference({RowOfRuns({864, 864})}, RowsOf(out.page)), "");
}

// These lines have no EOL, so reaching 1728 pixels is the one sign that a line is over. With
// words, each line is padded to a byte and the next 16-bit word starts there; without them the
// next line starts at the very next bit. The second argument tells the decoder which of the two to
// expect.
TEST(G3OneD, PrefixedLinesSkipTheirWords) {
    const PixelRows rows = PatternRows(1728, 6, 11);
    BitWriter withWords;
    BitWriter bare;
    for (const PixelRow& row : rows) {
        withWords.Put("10101010 01010101");  // a word the decoder does not use
        testing::PutOneDimensionalRow(withWords, row);
        withWords.PadToByte();
        testing::PutOneDimensionalRow(bare, row);  // back to back, no EOL
    }
    bare.PadToByte();
    for (bool prefixed : {true, false}) {
        const auto data = prefixed ? withWords.Bytes() : bare.Bytes();
        FaxDecoder d;
        d.Init(data.data(), static_cast<int32_t>(data.size()), 1, kCodingG3OneD, 0);
        d.SetDimensions(1728, 100);
        BilevelPage page;
        EXPECT_EQ(d.DecodeG3LinePrefixed(page, prefixed), 0) << prefixed;
        EXPECT_EQ(FirstDifference(rows, RowsOf(page)), "") << prefixed;
        EXPECT_EQ(page.coding, kCodingG3OneD);
    }
}

// --- Uncompressed mode ---

// Rows with a stretch of uncompressed mode each (none, from the start, to
// the end, short, long, empty; in 1D at a run's start, in 2D at a0),
// coded by the tests' own encoder, decode to themselves: in Group 3 1D
// and 2D and Group 4, both bit orders, both senses, and at widths where
// stretches often reach the width.
TEST(UncompressedPages, DecodeToTheirRowsInEveryCodingAndBitOrder) {
    const SchemeCase schemes[] = {
        {"G3 1D", Scheme::kG3OneD, kCodingG3OneD, false, 1},
        {"G3 1D, EOLs byte aligned", Scheme::kG3OneD, kCodingG3OneD, true, 1},
        {"G3 2D, K=2", Scheme::kG3TwoD, kCodingG3TwoD, false, 2},
        {"G3 2D, K=4, EOLs byte aligned", Scheme::kG3TwoD, kCodingG3TwoD, true, 4},
        {"G4", Scheme::kG4, kCodingG4, false, 1},
    };
    for (const SchemeCase& s : schemes) {
        for (int width : {1728, 2432, 61, 13}) {
            const PixelRows rows = PatternRows(width, 48, static_cast<uint32_t>(width) + 5);
            for (int bitOrder : {1, 2}) {
                EncodeOptions options = OptionsFor(s, bitOrder);
                options.stretches = testing::MixedStretches(width, 48, static_cast<uint32_t>(width));
                const auto data = Encode(rows, options);
                for (int sense : {0, 1}) {
                    const auto out = DecodeBuffer(data, s.coding, width, 100, bitOrder, sense);
                    const std::string where = std::string(s.name) + " width " + std::to_string(width) + " order " +
                                              std::to_string(bitOrder) + " sense " + std::to_string(sense);
                    EXPECT_EQ(out.result, 0) << where;
                    EXPECT_EQ(FirstDifference(rows, RowsOf(out.page)), "") << where;
                }
            }
        }
    }
}

// Group 3 1D lines that end as soon as they reach the width, with and
// without a word before each: a stretch may be what reaches it.
TEST(UncompressedPages, LinesThatEndAtTheWidth) {
    // stretches[y] belongs to rows[y], so both must be made for the same 12 rows. No EOL separates
    // the lines; if the decoder stopped at the width before reading a stretch's exit code and tag,
    // the next line could be read from the wrong bit.
    const PixelRows rows = PatternRows(1728, 12, 17);
    const std::vector<testing::UncompressedStretch> stretches = testing::MixedStretches(1728, 12, 3);
    BitWriter withWords;
    BitWriter bare;
    for (size_t y = 0; y < rows.size(); ++y) {
        withWords.Put("10101010 01010101");
        testing::PutOneDimensionalRow(withWords, rows[y], stretches[y]);
        withWords.PadToByte();
        testing::PutOneDimensionalRow(bare, rows[y], stretches[y]);
    }
    bare.PadToByte();
    for (int bitOrder : {1, 2}) {
        for (bool prefixed : {true, false}) {
            const auto data = prefixed ? withWords.Bytes(bitOrder) : bare.Bytes(bitOrder);
            FaxDecoder d;
            d.Init(data.data(), static_cast<int32_t>(data.size()), static_cast<uint8_t>(bitOrder), kCodingG3OneD, 0);
            d.SetDimensions(1728, 100);
            BilevelPage page;
            EXPECT_EQ(d.DecodeG3LinePrefixed(page, prefixed), 0) << prefixed;
            EXPECT_EQ(FirstDifference(rows, RowsOf(page)), "") << prefixed << " order " << bitOrder;
        }
    }
}

// A bad stretch drops its line, and decoding goes on as after any damaged
// line: in Group 3 1D at the next line, in Group 3 2D at the next 1D one.
TEST(UncompressedPages, ABadStretchDropsItsLine) {
    const PixelRows rows = PatternRows(1728, 6, 23);
    std::string pastTheWidth;
    // 346 patterns of five whites make 1730 pixels and 345 make 1725, so 346 is the fewest that
    // overrun the width.
    for (int i = 0; i < 346; ++i) pastTheWidth += "000001";  // five whites each
    struct Damage {
        const char* name;
        std::string stretch;  // after the extension code, in place of row 1's codes
    };
    const Damage damages[] = {
        {"pixels past the width", pastTheWidth},
        {"an EOL inside the stretch", "01 001"},
    };
    for (const Damage& damage : damages) {
        for (Scheme scheme : {Scheme::kG3OneD, Scheme::kG3TwoD}) {
            const bool twoD = scheme == Scheme::kG3TwoD;
            BitWriter b;
            for (size_t y = 0; y < rows.size(); ++y) {
                b.PutEol();
                // In 2D data rows 0 and 3 are 1D and the rest 2D, and the tag bit after each EOL
                // says which. Row 1 is therefore 2D and takes the shorter extension code.
                const bool oneD = !twoD || y % 3 == 0;
                if (twoD) b.Put(oneD ? "1" : "0");
                if (y == 1) {
                    // Neither stretch is closed by an exit code. In the second case the EOL that
                    // opens row 2 is what lands inside the stretch.
                    b.Put((oneD ? "000000001111" : "0000001111") + damage.stretch);
                } else if (oneD) {
                    testing::PutOneDimensionalRow(b, rows[y]);
                } else {
                    testing::PutTwoDimensionalRow(b, rows[y], rows[y - 1]);
                }
            }
            b.PutEol();
            b.PadToByte();
            const auto out = DecodeBuffer(b.Bytes(), twoD ? kCodingG3TwoD : kCodingG3OneD, 1728, 100);
            PixelRows expected = {rows[0]};
            // In 1D the decoder picks up again at row 2. In 2D row 2 is coded against the lost row
            // 1, so the first row that can be read again is row 3, the next 1D line.
            expected.insert(expected.end(), rows.begin() + (twoD ? 3 : 2), rows.end());
            EXPECT_EQ(FirstDifference(expected, RowsOf(out.page)), "") << damage.name << ", 2D " << twoD;
        }
    }
}

// --- Group 3 2D ---

// A page whose first line is tagged 2D: it is read against a white line,
// as the line above a page is, and so are 2D lines alone.
TEST(G3TwoD, AFirstLineTaggedTwoDIsReadAgainstAWhiteLine) {
    const PixelRows rows = PatternRows(1728, 9, 5);
    BitWriter b;
    // Rows 0 and 1 are 2D and row 2 is the first 1D line. Row 0 is coded against white because no
    // row stands above it; a decoder that waited for a 1D line would lose the first two rows.
    for (size_t y = 0; y < rows.size(); ++y) {
        b.PutEol();
        const bool oneD = y % 3 == 2;
        b.Put(oneD ? "1" : "0");
        if (oneD) {
            testing::PutOneDimensionalRow(b, rows[y]);
        } else {
            testing::PutTwoDimensionalRow(b, rows[y], y == 0 ? PixelRow(1728, 0) : rows[y - 1]);
        }
    }
    b.PutEol();
    b.Put("1");
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG3TwoD, 1728, 100);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(FirstDifference(rows, RowsOf(out.page)), "");

    BitWriter blank;
    blank.PutEol();
    blank.Put("0 1");
    blank.PutEol();
    blank.Put("0 1");
    blank.PadToByte();
    const auto white = DecodeBuffer(blank.Bytes(), kCodingG3TwoD, 1728, 100);
    EXPECT_EQ(white.result, 0);
    EXPECT_EQ(FirstDifference(testing::BlankRows(1728, 2), RowsOf(white.page)), "");
}

// Row 1 is nothing but an undefined extension code. Rows 2 and 3 are sound in themselves but built
// on the row above, so they go with it, and reading resumes at row 4, tagged 1D. Of eight rows
// five are left, and the result is 1.
TEST(G3TwoD, DamagedLineResumesAtTheNextOneDLine) {
    const PixelRows rows = PatternRows(1728, 8, 9);
    BitWriter b;
    for (size_t y = 0; y < rows.size(); ++y) {
        b.PutEol();
        b.Put(y % 4 == 0 ? "1" : "0");
        if (y == 1) {
            b.Put("0000001110");  // an extension code T.4 does not define
            continue;
        }
        if (y % 4 == 0) {
            testing::PutOneDimensionalRow(b, rows[y]);
        } else {
            testing::PutTwoDimensionalRow(b, rows[y], rows[y - 1]);
        }
    }
    b.PutEol();
    b.Put("1");
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG3TwoD, 1728, 100);
    EXPECT_EQ(out.result, 1);
    // Row 0, then rows 4.. after the resynchronisation.
    PixelRows expected = {rows[0]};
    expected.insert(expected.end(), rows.begin() + 4, rows.end());
    EXPECT_EQ(FirstDifference(expected, RowsOf(out.page)), "");
}

TEST(G3TwoD, NoEolMeansNoPage) {
    BitWriter b;
    b.Put("0 1 0 1 1 1");
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG3TwoD, 1728, 100);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.page.height, 0);
}

TEST(G3TwoD, VZeroLineAfterAWhiteLine) {
    BitWriter b;
    b.PutEol();
    b.Put("1");
    testing::PutRun(b, 0, 1728);
    b.PutEol();
    b.Put("0 1");
    b.PutEol();
    b.Put("1");
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG3TwoD, 1728, 100);
    EXPECT_EQ(FirstDifference(testing::BlankRows(1728, 2), RowsOf(out.page)), "");
}

// --- Modified Huffman without EOLs ---

TEST(MhAligned, InvalidCodeOrOverlongRowEndsThePage) {
    // Without EOLs there is no place to pick up again, so the page ends at the first bad row, and
    // the good row written after it must not appear. An invalid code returns 1; an overlong row,
    // 1700 + 100 = 1800 pixels, returns 0.
    const PixelRows rows = PatternRows(1728, 3, 4);
    for (bool invalid : {true, false}) {
        BitWriter b;
        for (const PixelRow& row : rows) {
            testing::PutOneDimensionalRow(b, row);
            b.PadToByte();
        }
        if (invalid) {
            b.Put("0111 0000000001");
        } else {
            testing::PutRun(b, 0, 1700);
            testing::PutRun(b, 1, 100);
        }
        b.PadToByte();
        testing::PutOneDimensionalRow(b, rows[0]);
        b.PadToByte();
        const auto out = DecodeBuffer(b.Bytes(), kCodingMhByteAligned, 1728, 100);
        EXPECT_EQ(out.result, invalid ? 1 : 0);
        EXPECT_EQ(FirstDifference(rows, RowsOf(out.page)), "") << invalid;
    }
}

// Padded to bytes the three rows take 1 + 2 + 1 bytes, padded to words 2 + 2 + 2. A byte-aligned
// decoder given the word-aligned data starts its second row on the first row's spare byte, so its
// rows come out wrong.
TEST(MhAligned, RowsStartOnByteOrEvenByteBoundaries) {
    // A white row of 10 pixels codes in 5 bits and a black one in 15; in
    // word-aligned data each row then takes an even number of bytes.
    const PixelRows rows = {PixelRow(10, 0), PixelRow(10, 1), PixelRow(10, 0)};
    testing::EncodeOptions byteAligned;
    byteAligned.scheme = Scheme::kMhByteAligned;
    testing::EncodeOptions wordAligned;
    wordAligned.scheme = Scheme::kMhWordAligned;
    const auto a = Encode(rows, byteAligned);
    const auto w = Encode(rows, wordAligned);
    EXPECT_LT(a.size(), w.size());
    // Each decoder reads only its own alignment back correctly.
    EXPECT_EQ(FirstDifference(rows, RowsOf(DecodeBuffer(a, kCodingMhByteAligned, 10, 9).page)), "");
    EXPECT_EQ(FirstDifference(rows, RowsOf(DecodeBuffer(w, kCodingMhWordAligned, 10, 9).page)), "");
    EXPECT_NE(FirstDifference(rows, RowsOf(DecodeBuffer(w, kCodingMhByteAligned, 10, 9).page)), "");
}

// --- Group 4 ---

TEST(G4Page, TwoWhiteLinesAndEofb) {
    // Each 1 is a V0, which against white is a whole white row. The two EOLs are the EOFB; it adds
    // no row of its own, and the result is 0.
    BitWriter b;
    b.Put("1 1");
    b.PutEol();
    b.PutEol();
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG4, 1728, 100);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.page.height, 2);
    EXPECT_EQ(FirstDifference(testing::BlankRows(1728, 2), RowsOf(out.page)), "");
}

// Appends Group 4 lines coded against a white first reference.
void PutG4Lines(BitWriter& b, const PixelRows& rows) {
    // Each call starts over from a white reference, so a second call on the same writer makes a
    // block that does not depend on the first. rows must not be empty, as the width is taken from
    // rows[0].
    PixelRow reference(rows[0].size(), 0);
    for (const PixelRow& row : rows) {
        testing::PutTwoDimensionalRow(b, row, reference);
        reference = row;
    }
}

// An EOFB does not have to end the page: lines that follow it are decoded too, 5 + 4 = 9 rows
// here. The second block is coded against white, so going on with the first block's last row as
// the reference would spoil it.
TEST(G4Page, EofbInTheMiddleResetsTheReference) {
    // Two blocks of lines coded independently, joined by an EOFB.
    const PixelRows first = PatternRows(1728, 5, 21);
    const PixelRows second = PatternRows(1728, 4, 22);
    BitWriter b;
    PutG4Lines(b, first);
    b.PutEol();
    b.PutEol();
    PutG4Lines(b, second);
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG4, 1728, 100);
    PixelRows all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(FirstDifference(all, RowsOf(out.page)), "");
}

TEST(G4Page, DataEndingInTheFirstLine) {
    BitWriter b;
    b.Put("001 0111");
    const auto out = DecodeBuffer(b.Bytes(), kCodingG4, 1728, 100);
    EXPECT_EQ(out.result, kLineOutOfData);
    EXPECT_EQ(out.page.height, 0);
}

// Both option sets contain kG4TwoDExtensions, and the call must return -1 without touching the
// page. The page starts with a width of 5 and a buffer holding 0x5A, so a change to either would
// show.
TEST(G4Page, OptionsWithTwoDExtensionsAreRefusedUntouched) {
    const auto data = Encode(PatternRows(64, 4, 1), {Scheme::kG4});
    for (uint8_t options : {kG4TwoDExtensions, uint8_t{kG4TwoDExtensions | kG4UncompressedAllowed}}) {
        BilevelPage page;
        page.width = 5;
        page.pixels = PixelBuffer::Allocate(3);
        page.pixels.data()[0] = 0x5A;
        FaxDecoder d;
        d.InitG4(data.data(), static_cast<int32_t>(data.size()), 1, options, 0, 3);
        d.SetDimensions(64, 10);
        EXPECT_EQ(d.DecodeG4Page(page), -1);
        EXPECT_EQ(page.width, 5);
        EXPECT_EQ(page.pixels.data()[0], 0x5A);
    }
}

// Damaged Group 4 data, then a flag run and lines coded afresh.
std::vector<uint8_t> DamagedG4(const PixelRows& before, const PixelRows& after) {
    // The lines after the flag run are coded from a white reference again, by a new call of
    // PutG4Lines. With after empty that call is skipped, since it reads rows[0], and the flag run
    // is left with no lines behind it.
    BitWriter b;
    PutG4Lines(b, before);
    b.Put("0000001110");  // an extension code T.4 does not define: the line is damaged
    b.PadToByte();
    b.Put("10110111 11111111 11111111");
    if (!after.empty()) PutG4Lines(b, after);
    b.PadToByte();
    return b.Bytes();
}

// The undefined extension code gives no row. Decoding takes up again after the flag run with a
// white reference and ends with 4 + 3 = 7 rows. The result is 0 because a place to resume was
// found; without one the page call returns the line's error.
TEST(G4Page, DamageResumesAtTheNextFlagRun) {
    // Rows that start black begin with a horizontal mode (001), as lines
    // after a flag run must.
    const PixelRows before = PatternRows(1728, 4, 31);
    const PixelRows after = PatternRows(1728, 3, 32);
    const auto out = DecodeBuffer(DamagedG4(before, after), kCodingG4, 1728, 100);
    PixelRows all = before;
    all.insert(all.end(), after.begin(), after.end());
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(FirstDifference(all, RowsOf(out.page)), "");
}

// With SetNoFlags(1) the damage does not show in the result: the call returns 0 although no coded
// lines follow. Rows past the fourth may come from the leftover bits, so only the first four are
// compared.
TEST(G4Page, WithoutFlagRunsTheDamageEndsNothing) {
    const PixelRows before = PatternRows(1728, 4, 31);
    const auto data = DamagedG4(before, {});
    FaxDecoder d;
    d.InitG4(data.data(), static_cast<int32_t>(data.size()), 1, kG4NoOptions, 0, 3);
    d.SetNoFlags(1);
    d.SetDimensions(1728, 100);
    BilevelPage page;
    EXPECT_EQ(d.DecodeG4Page(page), 0);
    // The junk after the damage decodes to nothing of the width.
    const PixelRows got = RowsOf(page);
    ASSERT_GE(got.size(), before.size());
    EXPECT_EQ(FirstDifference(before, PixelRows(got.begin(), got.begin() + 4)), "");
}

// The damage is followed by a few bits and no flag run, so there is nowhere to resume. The page
// call returns the line's error, kLineInvalidCode, and the two rows before the damage stay.
TEST(G4Page, NoFurtherFlagRunEndsThePage) {
    const PixelRows before = PatternRows(1728, 2, 41);
    BitWriter b;
    PutG4Lines(b, before);
    b.Put("0000001110 0101");
    b.PadToByte();
    const auto out = DecodeBuffer(b.Bytes(), kCodingG4, 1728, 100);
    EXPECT_EQ(out.result, kLineInvalidCode);
    EXPECT_EQ(FirstDifference(before, RowsOf(out.page)), "");
}

}  // namespace
}  // namespace quillon
