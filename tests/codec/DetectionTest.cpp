#include "codec/Detection.h"

#include <gtest/gtest.h>

#include "codec/BitReversal.h"
#include "tests/encoder/FaxEncoder.h"

namespace quillon {
namespace {

using testing::Encode;
using testing::EncodeOptions;
using testing::PatternRows;
using testing::PixelRows;
using testing::Scheme;

std::vector<uint8_t> Reversed(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = kBitReversal[b];
    return bytes;
}

std::vector<uint8_t> G3(const PixelRows& rows, Scheme scheme = Scheme::kG3OneD, int k = 4) {
    EncodeOptions o;
    o.scheme = scheme;
    o.k = k;
    return Encode(rows, o);
}

struct Detected {
    int result;
    DetectionRecord record;
};

Detected RunG3(const std::vector<uint8_t>& data, uint16_t threshold = 50) {
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    Detected out;
    out.record.threshold = threshold;
    out.result = DetectG3Coding(d, out.record);
    // Every trial leaves the decoder at the start of its data.
    EXPECT_EQ(d.position, 0);
    EXPECT_EQ(d.bitPosition, 0);
    return out;
}

TEST(DetectG3Coding, FindsCodingBitOrderAndWidth) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int width;
        int bitOrder;
        int coding;
    };
    const PixelRows a4 = PatternRows(1728, 80, 1);
    const PixelRows odd = PatternRows(1800, 80, 2);
    const PixelRows b4 = PatternRows(2048, 80, 3);
    const Case cases[] = {
        {"1D A4", G3(a4), 1728, kMsbFirst, kCodingG3OneD},
        {"1D A4 reversed", Reversed(G3(a4)), 1728, kLsbFirst, kCodingG3OneD},
        {"1D at 1800", G3(odd), 1800, kMsbFirst, kCodingG3OneD},
        {"1D at 1800 reversed", Reversed(G3(odd)), 1800, kLsbFirst, kCodingG3OneD},
        {"2D B4", G3(b4, Scheme::kG3TwoD), 2048, kMsbFirst, kCodingG3TwoD},
        {"2D B4 reversed", Reversed(G3(b4, Scheme::kG3TwoD)), 2048, kLsbFirst, kCodingG3TwoD},
        {"2D at 1800", G3(odd, Scheme::kG3TwoD, 2), 1800, kMsbFirst, kCodingG3TwoD},
    };
    for (const Case& c : cases) {
        const Detected got = RunG3(c.data);
        ASSERT_EQ(got.result, 0) << c.name;
        EXPECT_EQ(got.record.width, c.width) << c.name;
        EXPECT_EQ(got.record.bitOrder, c.bitOrder) << c.name;
        EXPECT_EQ(got.record.coding, c.coding) << c.name;
    }
}

TEST(DetectG3Coding, FailsWhenTooFewLinesAgree) {
    EXPECT_EQ(RunG3(G3(PatternRows(1728, 30, 1))).result, -1);
    EXPECT_EQ(RunG3({}).result, -1);
    EXPECT_EQ(RunG3(std::vector<uint8_t>(500, 0x5A)).result, -1);
}

// 49 lines of one width, then one of another: the run starts again.
TEST(DetectMhStandard, NeedsThresholdLinesInARow) {
    testing::BitWriter b;
    auto line = [&](int width) {
        b.PutEol();
        testing::PutRun(b, 0, width);
    };
    for (int i = 0; i < 49; ++i) line(1728);
    line(2048);
    for (int i = 0; i < 49; ++i) line(1728);
    b.PutEol();
    b.PadToByte();
    std::vector<uint8_t> data = b.Bytes();
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    EXPECT_EQ(DetectMhStandard(d, kMsbFirst, 50), kDetectRejected);
    EXPECT_EQ(DetectMhStandard(d, kMsbFirst, 49), kDetectAccepted);
    EXPECT_EQ(d.width, 1728);
}

TEST(DetectMhStandard, ThresholdZeroStillNeedsAGoodLine) {
    const auto data = G3(PatternRows(1728, 4, 1));
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    EXPECT_EQ(DetectMhStandard(d, kMsbFirst, 0), kDetectAccepted);
    EXPECT_EQ(d.width, 1728);
    EXPECT_EQ(DetectMhNonStandard(d, kMsbFirst, 0, 1000), kDetectAccepted);
    EXPECT_EQ(d.width, 1728);
    const auto junk = std::vector<uint8_t>(64, 0x33);
    FaxDecoder j;
    j.Init(junk.data(), static_cast<int32_t>(junk.size()), kMsbFirst, kCodingG3OneD, 0);
    EXPECT_EQ(DetectMhStandard(j, kMsbFirst, 0), kDetectRejected);
    EXPECT_EQ(Detect2dStandard(j, kMsbFirst, 0), kDetectRejected);
}

TEST(DetectMhNonStandard, DataEndingRightAfterALineEndsTheTrial) {
    // An EOL and then nothing: with no width yet, the empty line after it
    // is a whole line, and the data ends there every time it is read.
    const std::vector<uint8_t> data = {0x00, 0x10};
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    EXPECT_EQ(DetectMhNonStandard(d, kMsbFirst, 5, 0), kDetectRejected);
}

TEST(Detect2dStandard, SkipsTwoDLinesBeforeTheFirstOneDLine) {
    const PixelRows rows = PatternRows(1728, 70, 4);
    testing::BitWriter b;
    b.PutEol();
    b.Put("0");
    testing::PutTwoDimensionalRow(b, rows[1], rows[0]);
    for (size_t y = 0; y < rows.size(); ++y) {
        b.PutEol();
        b.Put(y % 5 == 0 ? "1" : "0");
        if (y % 5 == 0) {
            testing::PutOneDimensionalRow(b, rows[y]);
        } else {
            testing::PutTwoDimensionalRow(b, rows[y], rows[y - 1]);
        }
    }
    b.PadToByte();
    const auto data = b.Bytes();
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3TwoD, 0);
    EXPECT_EQ(Detect2dStandard(d, kMsbFirst, 50), kDetectAccepted);
    EXPECT_EQ(d.width, 1728);
}

std::vector<uint8_t> G4(const PixelRows& rows) {
    EncodeOptions o;
    o.scheme = Scheme::kG4;
    return Encode(rows, o);
}

Detected RunG4(const std::vector<uint8_t>& data, bool noFlags) {
    FaxDecoder d;
    d.InitG4(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kG4NoOptions, 0, 3);
    d.SetNoFlags(noFlags ? 1 : 0);
    Detected out;
    out.result = DetectG4Width(d, out.record);
    return out;
}

TEST(DetectG4Width, FindsTheWidthAndBitOrder) {
    const auto data = G4(PatternRows(2432, 120, 5));
    for (bool reversed : {false, true}) {
        const Detected got = RunG4(reversed ? Reversed(data) : data, true);
        ASSERT_EQ(got.result, 0) << reversed;
        EXPECT_EQ(got.record.width, 2432);
        EXPECT_EQ(got.record.bitOrder, reversed ? kLsbFirst : kMsbFirst);
        EXPECT_EQ(got.record.coding, kCodingG4);
    }
}

// Blank lines are V0 codes alone, 0xFF bytes that read the same in either
// bit order and end exactly at any width: the lines with ink after them
// decide. A page with nothing but blank lines is a blank page at the
// narrowest width, most significant bit first.
TEST(DetectG4Width, BlankLinesDecideNothingButABlankPageOpens) {
    PixelRows rows = testing::BlankRows(1728, 400);
    const PixelRows text = PatternRows(1728, 120, 6);
    rows.insert(rows.end(), text.begin(), text.end());
    const auto data = G4(rows);
    for (bool reversed : {false, true}) {
        const Detected got = RunG4(reversed ? Reversed(data) : data, true);
        ASSERT_EQ(got.result, 0);
        EXPECT_EQ(got.record.bitOrder, reversed ? kLsbFirst : kMsbFirst) << reversed;
        EXPECT_EQ(got.record.width, 1728) << reversed;
    }
    const Detected blank = RunG4(G4(testing::BlankRows(2432, 800)), true);
    ASSERT_EQ(blank.result, 0);
    EXPECT_EQ(blank.record.width, 1728);
    EXPECT_EQ(blank.record.bitOrder, kMsbFirst);
}

// Lines are found from the data's first line, flag runs or not: a page
// with ink in its first rows, and one below a blank margin.
TEST(DetectG4Width, PagesAreFoundFromTheirFirstLine) {
    PixelRows margin = testing::BlankRows(2048, 64);
    const PixelRows text = PatternRows(2048, 120, 7);
    margin.insert(margin.end(), text.begin(), text.end());
    for (bool noFlags : {false, true}) {
        for (const PixelRows& rows : {margin, text}) {
            const Detected got = RunG4(G4(rows), noFlags);
            ASSERT_EQ(got.result, 0) << noFlags;
            EXPECT_EQ(got.record.width, 2048) << noFlags;
            EXPECT_EQ(got.record.start, 0) << noFlags;
        }
    }
}

// Data that repeats one pattern can decode as one inked line again and
// again at some width; that proves nothing.
TEST(DetectG4Width, OneRepeatedInkedLineProvesNothing) {
    for (const uint8_t byte : {uint8_t{0x5A}, uint8_t{0x6D}, uint8_t{0xB7}}) {
        EXPECT_EQ(RunG4(std::vector<uint8_t>(600, byte), true).result, -1) << int{byte};
    }
}

}  // namespace
}  // namespace quillon
