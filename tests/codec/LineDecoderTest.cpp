#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/FaxDecoder.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::BitsToBytes;

constexpr int kWidth = 1728;
// A white line of 1728: make-up 1728, terminating 0.
const std::string kWhiteLine = "010011011 00110101";
const std::string kEol = "000000000001";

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

TEST(MhLine, WithoutARunListStillDecodes) {
    LineFixture f(kWhiteLine + kEol);
    EXPECT_EQ(f.decoder.DecodeMhLine(f.writer, nullptr), kWidth);
    EXPECT_EQ(f.row[0], 0xFF);
    EXPECT_EQ(f.row[215], 0xFF);
}

TEST(TwoDLine, VZeroAgainstWhiteIsOneWhiteRun) {
    LineFixture f("1" + kEol);
    EXPECT_EQ(f.decoder.Decode2dLine(f.writer, f.current, f.reference), kWidth);
    EXPECT_EQ(f.Runs(), std::vector<uint32_t>{kWidth});
}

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
        {"uncompressed-mode extension", "0000001111" + kEol, kLineInvalidCode},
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

TEST(G4Line, EndsAtTheWidthWithoutAnEol) {
    LineFixture f("1 1");
    int32_t total = -1;
    EXPECT_EQ(f.decoder.DecodeG4Line(f.writer, f.current, f.reference, total), kWidth);
    EXPECT_EQ(total, kWidth);
    EXPECT_EQ(f.decoder.BitAddress(), 1);

    LineFixture eol(kEol);
    EXPECT_EQ(eol.decoder.DecodeG4Line(eol.writer, eol.current, eol.reference, total),
              kLineUnexpectedEol);

    LineFixture cut("001 0111");
    EXPECT_EQ(cut.decoder.DecodeG4Line(cut.writer, cut.current, cut.reference, total), kLineOutOfData);
}

}  // namespace
}  // namespace quillon
