// The product encoder against two independent readings of T.4 and T.6:
// the tests' own encoder, written straight from the code lists and the
// mode rules with one pixel per byte, must give the same bytes, and the
// decoder must give back the rows. libtiff and netpbm judge the same
// output in tests/judges/EncoderJudgeTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/FaxEncoder.h"
#include "codec/RowChanges.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::DecodeBuffer;
using testing::FirstDifference;
using testing::PackRows;
using testing::PatternRows;
using testing::PixelRow;
using testing::PixelRows;
using testing::RowsOf;
using testing::Scheme;

// Ties one product coding to the test encoder's scheme for the same format, with the settings both
// sides must share. The entries of kCodings are filled in by position, so the field order here has
// to match theirs.
struct CodingCase {
    const char* name;
    uint8_t coding;
    Scheme scheme;
    int32_t k;
    bool alignEol;
};

// The large K of 100000 exceeds the row count of every page coded here (EdgeRows makes 46), so
// after the first line no further 1D line falls due.
const CodingCase kCodings[] = {
    {"MH byte aligned", kCodingMhByteAligned, Scheme::kMhByteAligned, 1, false},
    {"MH word aligned", kCodingMhWordAligned, Scheme::kMhWordAligned, 1, false},
    {"G3 1D", kCodingG3OneD, Scheme::kG3OneD, 1, false},
    {"G3 1D, aligned EOLs", kCodingG3OneD, Scheme::kG3OneD, 1, true},
    {"G3 2D, K=1", kCodingG3TwoD, Scheme::kG3TwoD, 1, false},
    {"G3 2D, K=2", kCodingG3TwoD, Scheme::kG3TwoD, 2, false},
    {"G3 2D, K=4, aligned EOLs", kCodingG3TwoD, Scheme::kG3TwoD, 4, true},
    {"G3 2D, one 1D line", kCodingG3TwoD, Scheme::kG3TwoD, 100000, false},
    {"G4", kCodingG4, Scheme::kG4, 1, false},
};

// Must set the same values as TestOptions, because the byte comparisons hold only when both
// encoders get equal settings. The end codes stay at their default; EndCodesAreLeftOutOnRequest
// changes them afterwards.
EncodeOptions ProductOptions(const CodingCase& c, int bitOrder) {
    EncodeOptions o;
    o.coding = c.coding;
    o.k = c.k;
    o.alignEol = c.alignEol;
    o.bitOrder = static_cast<uint8_t>(bitOrder);
    return o;
}

testing::EncodeOptions TestOptions(const CodingCase& c, int bitOrder) {
    testing::EncodeOptions o;
    o.scheme = c.scheme;
    o.k = c.k;
    o.byteAlignedEol = c.alignEol;
    o.bitOrder = bitOrder;
    return o;
}

// Takes the width from the first row, so all rows must have the same length; no rows at all gives
// a page of width 0. The stride has no spare bytes: 1729 pixels take (1729 + 7) / 8 = 217.
BilevelPage PageOf(const PixelRows& rows, int pixelSense) {
    BilevelPage page;
    page.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    page.height = static_cast<int32_t>(rows.size());
    page.stride = (page.width + 7) / 8;
    page.pixelSense = static_cast<uint8_t>(pixelSense);
    const std::vector<uint8_t> packed = PackRows(rows, pixelSense);
    // The extra byte keeps the request above zero even when there are no rows to pack.
    page.pixels = PixelBuffer::Allocate(packed.size() + 1);
    std::copy(packed.begin(), packed.end(), page.pixels.data());
    return page;
}

// Codes the whole page as one strip, which is what the 0 passed to EncodePage asks for. The status
// is checked with EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Encoded(const PixelRows& rows, const EncodeOptions& options, int pixelSense = 0) {
    std::vector<uint8_t> out;
    EXPECT_EQ(kEncodeOk, EncodePage(PageOf(rows, pixelSense), options, 0, out));
    return out;
}

// Rows that reach the corners of the mode rules: ink at both edges,
// single pixels, a line that starts black, runs longer than the largest
// make-up code, and a line of alternating pixels (the longest codes per
// pixel).
PixelRows EdgeRows(int width) {
    // The seed depends on the width, so each width gets its own pattern rows.
    PixelRows rows = PatternRows(width, 40, static_cast<uint32_t>(width) * 7 + 1);
    rows.push_back(PixelRow(static_cast<size_t>(width), 1));
    // The order of the added rows matters in the 2D codings, where a row is coded against the one
    // above it. White follows solid black here, and further down the alternating row is followed
    // by its own inverse, so every pixel differs from the one above.
    rows.push_back(PixelRow(static_cast<size_t>(width), 0));
    PixelRow alternate(static_cast<size_t>(width), 0);
    for (int x = 0; x < width; x += 2) alternate[static_cast<size_t>(x)] = 1;
    rows.push_back(alternate);
    for (auto& pixel : alternate) pixel ^= 1;
    rows.push_back(alternate);
    PixelRow ends(static_cast<size_t>(width), 0);
    ends.front() = ends.back() = 1;
    rows.push_back(ends);
    rows.push_back(PixelRow(static_cast<size_t>(width), 1));
    return rows;
}

// The widths sit around the places where run codes change: 64 is the shortest run that needs a
// make-up code, and 9000 needs the 2560 code three times, with 1320 left over. Widths such as 1, 7
// and 13 leave the last byte of a row partly filled.
TEST(FaxEncoder, EveryCodingWidthAndBitOrderIsTheTestEncodersBytesAndDecodesBack) {
    for (const CodingCase& c : kCodings) {
        for (int width : {1, 7, 13, 64, 65, 1000, 1728, 1729, 2432, 4864, 9000}) {
            const PixelRows rows = EdgeRows(width);
            for (int bitOrder : {1, 2}) {
                const std::string where = std::string(c.name) + ", width " + std::to_string(width) + ", bit order " +
                                          std::to_string(bitOrder);
                const std::vector<uint8_t> ours = Encoded(rows, ProductOptions(c, bitOrder));
                // Equal bytes alone would also result if both encoders shared a mistake, so the
                // decoder then has to return the original rows from the same bytes.
                ASSERT_EQ(testing::Encode(rows, TestOptions(c, bitOrder)), ours) << where;
                const auto decoded = DecodeBuffer(ours, c.coding, width, 1000, bitOrder);
                ASSERT_GE(decoded.result, 0) << where;
                ASSERT_EQ("", FirstDifference(rows, RowsOf(decoded.page))) << where;
            }
        }
    }
}

// PageOf stores the same picture with opposite bits for the two senses, so the outputs agree only
// if the encoder takes the colour from the page's pixelSense. At 1731 pixels the last byte holds
// just 3, which brings a partly used byte into the check.
TEST(FaxEncoder, PixelSenseOnlySaysWhichBitsAreBlack) {
    const PixelRows rows = PatternRows(1731, 30, 5);
    for (const CodingCase& c : kCodings) {
        EXPECT_EQ(Encoded(rows, ProductOptions(c, 1), kWhiteIsOne), Encoded(rows, ProductOptions(c, 1), kBlackIsOne))
            << c.name;
    }
}

TEST(FaxEncoder, TheWidestPageTakesRepeatedMakeUpCodes) {
    // 65535 pixels: white and black runs of several times 2560 pixels,
    // and the 2561 to 2623 runs that one make-up code still covers.
    PixelRows rows(3, PixelRow(65535, 0));
    // Row 0 splits into runs of 10000 white, 20000 black and 35535 white; coded as a run, the
    // black one is 7 * 2560 + 2080. Row 1 has the 2623 black pixels, 2560 + 63, and row 2 is black
    // up to the right edge.
    for (int x = 10000; x < 30000; ++x) rows[0][static_cast<size_t>(x)] = 1;
    for (int x = 2600; x < 2600 + 2623; ++x) rows[1][static_cast<size_t>(x)] = 1;
    for (int x = 60000; x < 65535; ++x) rows[2][static_cast<size_t>(x)] = 1;
    for (const CodingCase& c : kCodings) {
        const auto ours = Encoded(rows, ProductOptions(c, 2));
        ASSERT_EQ(testing::Encode(rows, TestOptions(c, 2)), ours) << c.name;
        const auto decoded = DecodeBuffer(ours, c.coding, 65535, 10, 2);
        EXPECT_EQ("", FirstDifference(rows, RowsOf(decoded.page))) << c.name;
    }
}

TEST(FaxEncoder, StripsAreCodedOnTheirOwnAndEndOnAByte) {
    const PixelRows rows = PatternRows(1728, 37, 11);
    for (const CodingCase& c : kCodings) {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> counts;
        // With 8 rows to a strip, 37 rows make four full strips and one of 5. The counts are the
        // byte lengths of the strips, which lie one after another in the output.
        ASSERT_EQ(kEncodeOk, EncodePage(PageOf(rows, 0), ProductOptions(c, 1), 8, bytes, &counts)) << c.name;
        ASSERT_EQ(counts.size(), 5u) << c.name;
        size_t offset = 0;
        for (size_t s = 0; s < counts.size(); ++s) {
            const std::vector<uint8_t> strip(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(offset + counts[s]));
            // The upper limit is clamped for the last strip, where s * 8 + 8 is 40 but only 37
            // rows exist.
            const PixelRows expected(
                rows.begin() + static_cast<std::ptrdiff_t>(s * 8),
                rows.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(rows.size(), s * 8 + 8)));
            // The expected bytes come from these rows alone, so a strip that used the last row of
            // the strip before it as its reference line would differ here.
            EXPECT_EQ(testing::Encode(expected, TestOptions(c, 1)), strip) << c.name << " strip " << s;
            offset += counts[s];
        }
        // The counts must add up to the whole output, with no bytes left after the last strip.
        EXPECT_EQ(offset, bytes.size()) << c.name;
    }
}

TEST(FaxEncoder, EndCodesAreLeftOutOnRequest) {
    const PixelRows rows = PatternRows(1728, 5, 3);
    for (const CodingCase& c : kCodings) {
        EncodeOptions options = ProductOptions(c, 1);
        options.endOfPage = false;
        testing::EncodeOptions test = TestOptions(c, 1);
        // The product has one switch for what the test encoder splits in two: RTC closes G3 data
        // and EOFB closes G4 data. Both are cleared so that the same line serves every coding.
        test.rtc = test.eofb = false;
        EXPECT_EQ(testing::Encode(rows, test), Encoded(rows, options)) << c.name;
    }
}

// The alternating rows from EdgeRows push the pixel codes to their longest, while at widths 1 to 3
// the cost per line, such as EOLs and padding, outweighs the pixels. The bound has to cover both.
TEST(FaxEncoder, OutputStaysWithinTheStatedBound) {
    for (const CodingCase& c : kCodings) {
        for (int width : {1, 2, 3, 1728, 65535}) {
            const PixelRows rows = EdgeRows(width);
            const EncodeOptions options = ProductOptions(c, 1);
            const auto bytes = Encoded(rows, options);
            EXPECT_LE(static_cast<int64_t>(bytes.size()),
                      EncodedSizeBound(width, static_cast<int64_t>(rows.size()), 1, options))
                << c.name << " width " << width;
        }
    }
}

TEST(FaxEncoder, RefusesWhatTheDecoderDoesNotTake) {
    struct Case {
        const char* what;
        uint8_t coding;
        uint8_t bitOrder;
        int32_t k;
        int32_t width;
    };
    // Each case spoils one setting. K of 0 is tried with the 2D coding, where K matters, and 65536
    // is one more than the widest page coded above.
    const Case cases[] = {
        {"PackBits", kCodingPackBits, 1, 4, 1728}, {"no coding", kCodingUnknown, 1, 4, 1728},
        {"bit order 0", kCodingG4, 0, 4, 1728},    {"bit order 3", kCodingG4, 3, 4, 1728},
        {"K of 0", kCodingG3TwoD, 1, 0, 1728},     {"width 0", kCodingG4, 1, 4, 0},
        {"width 65536", kCodingG4, 1, 4, 65536},
    };
    for (const Case& c : cases) {
        FaxEncoder encoder;
        EncodeOptions options;
        options.coding = c.coding;
        options.bitOrder = c.bitOrder;
        options.k = c.k;
        EXPECT_EQ(kEncodeBadSettings, encoder.Start(options, c.width)) << c.what;
        const uint8_t row[8] = {};
        // A refused Start must leave the encoder unstarted. The row has only 8 bytes, while 1728
        // pixels need 216, so EncodeRow has to refuse before it reads any pixels.
        EXPECT_EQ(kEncodeNotStarted, encoder.EncodeRow(row, true)) << c.what;
        EXPECT_EQ(-1, EncodedSizeBound(c.width, 1, 1, options)) << c.what;
    }
}

// A change list holds the positions where the colour flips, counted from a white start. Positions
// must rise strictly and stay below the width, so 100 is already outside a line of 100 pixels, and
// a repeated 10 would be a run of no length.
TEST(FaxEncoder, ChangeListsMustBeInOrderAndInsideTheLine) {
    FaxEncoder encoder;
    ASSERT_EQ(kEncodeOk, encoder.Start(EncodeOptions{}, 100));
    const int32_t backwards[] = {10, 5};
    const int32_t outside[] = {10, 100};
    const int32_t repeated[] = {10, 10};
    // A first change at 0 makes the line start black: pixels 0 to 9 are black, 10 to 98 white and
    // 99 black.
    const int32_t good[] = {0, 10, 99};
    EXPECT_EQ(kEncodeBadSettings, encoder.EncodeChanges(backwards, 2));
    EXPECT_EQ(kEncodeBadSettings, encoder.EncodeChanges(outside, 2));
    EXPECT_EQ(kEncodeBadSettings, encoder.EncodeChanges(repeated, 2));
    EXPECT_EQ(kEncodeOk, encoder.EncodeChanges(good, 3));
    ASSERT_EQ(kEncodeOk, encoder.EndStrip());
    const std::vector<uint8_t> bytes(encoder.data(), encoder.data() + encoder.size());
    const auto decoded = DecodeBuffer(bytes, kCodingG4, 100, 10);
    // A height of 1 shows that the three refused lists added no line and did not stop the encoder
    // from taking the good one.
    ASSERT_EQ(decoded.page.height, 1);
    PixelRow expected(100, 0);
    for (int x = 0; x < 10; ++x) expected[static_cast<size_t>(x)] = 1;
    expected[99] = 1;
    EXPECT_EQ("", FirstDifference({expected}, RowsOf(decoded.page)));
}

TEST(RowChanges, FoundAtWordEdgesAndNeverPastTheWidth) {
    struct Case {
        int width;
        std::vector<int> black;  // pixels set black
        std::vector<int32_t> changes;
    };
    // The widths lie around 64 pixels. Ink that runs to the right edge gives no closing change, so
    // pixels 63 and 64 of 65 yield just {63}, while 62 to 65 of 128 yield {62, 66} across the
    // boundary.
    const std::vector<Case> cases = {
        {1, {}, {}},
        {1, {0}, {0}},
        {64, {63}, {63}},
        {65, {63, 64}, {63}},
        {65, {64}, {64}},
        {128, {62, 63, 64, 65}, {62, 66}},
        {70, {0, 1, 69}, {0, 2, 69}},
    };
    for (const Case& c : cases) {
        for (bool blackIsOne : {true, false}) {
            PixelRow row(static_cast<size_t>(c.width), 0);
            for (int x : c.black) row[static_cast<size_t>(x)] = 1;
            std::vector<uint8_t> packed = PackRows({row}, blackIsOne ? kBlackIsOne : kWhiteIsOne);
            // Garbage past the width must not be read as pixels.
            packed.push_back(0x5A);
            // Flips only the unused low bits of the last pixel byte, which is now second from the
            // end. At width 65 the mask is 0xFF >> 1 = 0x7F, so the one real pixel in that byte
            // keeps its value.
            if (c.width % 8 != 0) packed[packed.size() - 2] ^= static_cast<uint8_t>(0xFF >> (c.width % 8));
            // A row has at most one change per pixel, so width + 1 entries hold any result; the
            // list is then cut to the returned count before the comparison.
            std::vector<int32_t> changes(static_cast<size_t>(c.width) + 1);
            const int32_t count = FindRowChanges(packed.data(), c.width, blackIsOne, changes.data());
            changes.resize(static_cast<size_t>(count));
            EXPECT_EQ(c.changes, changes) << "width " << c.width << (blackIsOne ? "" : ", white is one");
        }
    }
}

}  // namespace
}  // namespace quillon
