#include <gtest/gtest.h>

#include <vector>

#include "codec/FaxDecoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::BitsToBytes;

FaxDecoder Over(const std::vector<uint8_t>& data, uint8_t bitOrder = kMsbFirst) {
    FaxDecoder d;
    d.Init(data.data(), static_cast<int32_t>(data.size()), bitOrder, kCodingG3OneD, 0);
    return d;
}

TEST(BitReader, ByteStatusesAndBitOrder) {
    FaxDecoder none;
    none.Init(nullptr, 0, kMsbFirst, 5, 0);
    EXPECT_EQ(none.currentByte, kReadNoData);

    const std::vector<uint8_t> data = {0x80, 0x01};
    FaxDecoder lsb = Over(data, kLsbFirst);
    EXPECT_EQ(lsb.currentByte, 0x01);
    EXPECT_EQ(lsb.ReadByte(true), 0x80);
    EXPECT_EQ(lsb.ReadByte(true), kReadPastEnd);
    // Reading on past the end neither moves the position further nor
    // changes the status.
    EXPECT_EQ(lsb.ReadByte(true), kReadPastEnd);
    EXPECT_EQ(lsb.position, 2);

    FaxDecoder before = Over(data);
    before.position = -1;
    EXPECT_EQ(before.ReadByte(false), kReadBeforeStart);

    // A new bit order applies to the byte already fetched.
    FaxDecoder switched = Over(data);
    switched.SetBitOrder(kLsbFirst);
    EXPECT_EQ(switched.ReadBits(8), 0x01);
}

TEST(BitReader, BitsCrossBytesAndStepBack) {
    const std::vector<uint8_t> data = {0xA5, 0x3C};  // 10100101 00111100
    FaxDecoder d = Over(data);
    EXPECT_EQ(d.ReadBits(3), 0b101);
    EXPECT_EQ(d.ReadBits(7), 0b0010100);
    EXPECT_EQ(d.position, 1);
    EXPECT_EQ(d.bitPosition, 2);
    d.UnreadBits(4);
    EXPECT_EQ(d.position, 0);
    EXPECT_EQ(d.bitPosition, 6);
    EXPECT_EQ(d.ReadBits(8), 0b01001111);
    EXPECT_EQ(d.ReadBits(2), 0b00);
    // The last bit of the data has been taken; the reader stays on the
    // byte until more is asked for, which then fails.
    EXPECT_EQ(d.bitPosition, 8);
    EXPECT_EQ(d.ReadBits(1), kReadPastEnd);
    EXPECT_EQ(d.ReadBits(1), kReadPastEnd);
}

TEST(BitReader, AlignToByteAndSkipWord) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
    FaxDecoder d = Over(data);
    d.ReadBits(3);
    d.AlignToByte(false);
    EXPECT_EQ(d.position, 1);
    EXPECT_EQ(d.bitPosition, 0);
    d.AlignToByte(false);  // already aligned: stays
    EXPECT_EQ(d.position, 1);
    d.AlignToByte(true);  // odd offset: to the next even one
    EXPECT_EQ(d.position, 2);
    d.ReadBits(1);
    d.AlignToByte(true);  // to 3, then on to 4
    EXPECT_EQ(d.position, 4);
    EXPECT_EQ(d.currentByte, 5);

    FaxDecoder s = Over(data);
    s.ReadBits(5);
    s.SkipWord();  // to byte 1, then past bytes 1 and 2
    EXPECT_EQ(s.position, 3);
    EXPECT_EQ(s.currentByte, 4);
    s.position = 4;
    s.ReadByte(false);
    s.SkipWord();  // exactly two bytes left
    EXPECT_EQ(s.position, 6);
    EXPECT_EQ(s.currentByte, kReadPastEnd);
    s.position = 5;
    s.ReadByte(false);
    s.SkipWord();  // one byte left
    EXPECT_EQ(s.position, 6);
    EXPECT_EQ(s.currentByte, kReadPastEnd);
}

TEST(BitReader, FindEolCases) {
    struct Case {
        const char* name;
        std::string bits;
        int skipBits;  // bits read before the search
        int result;
        int64_t after;  // bit address after a successful search
    };
    const Case cases[] = {
        {"bare EOL", "000000000001 0000", 0, 0, 12},
        {"EOL with fill", "0000 00000000 00000001", 0, 0, 20},
        {"zeros end a byte", "11110000 00000001", 0, 0, 16},
        {"ten zeros are not enough", "11111000 00000001", 0, kReadPastEnd, 0},
        {"junk then EOL", "10110011 10100000 00000000 00010000", 0, 0, 28},
        {"whole current byte counts", "11110000 00000001", 6, 0, 16},
        {"the next EOL after a one in the current byte", "00000000 00010000 00000000 01000000", 9, 0, 26},
        {"no EOL", "10101010 10101010", 0, kReadPastEnd, 0},
    };
    for (const Case& c : cases) {
        const auto data = BitsToBytes(c.bits);
        FaxDecoder d = Over(data);
        if (c.skipBits > 0) {
            for (int i = 0; i < c.skipBits; ++i) d.ReadBits(1);
        }
        EXPECT_EQ(d.FindEol(), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(d.BitAddress(), c.after) << c.name;
        }
    }
}

TEST(BitReader, FindEolWithLsbFirstData) {
    // The same EOL, stored least significant bit first.
    const auto data = BitsToBytes("11110000 00000001 10000000", kLsbFirst);
    FaxDecoder d = Over(data, kLsbFirst);
    EXPECT_EQ(d.FindEol(), 0);
    EXPECT_EQ(d.BitAddress(), 16);
    EXPECT_EQ(d.ReadBits(1), 1);
}

FaxDecoder G4Over(const std::vector<uint8_t>& data, uint8_t flagNum) {
    FaxDecoder d;
    d.InitG4(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kG4NoOptions, 0, flagNum);
    return d;
}

TEST(BitReader, FindFlagCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint8_t flagNum;
        int result;
        int32_t position;
        int bitPosition;
        int32_t mark;
    };
    const Case cases[] = {
        // With FlagNum 3 a run of two 0xFF bytes counts 3.
        {"run of two", {0x00, 0x12, 0xFF, 0xFF, 0x1F, 0x00}, 3, 0, 4, 0, 2},
        {"one byte is too short", {0xFF, 0x1F, 0xFF, 0xFF, 0x1F}, 3, 0, 4, 0, 2},
        {"leading ones are passed", {0xFF, 0xFF, 0xE3, 0x00}, 3, 0, 2, 3, 0},
        {"bits after the run must be 00", {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x0F}, 3, 0, 5, 0, 3},
        {"zero needs no run", {0x1F, 0xFF}, 0, 0, 0, 0, 0},
        {"no run at all", {0x00, 0x12, 0x34}, 3, kReadPastEnd, 0, 0, 0},
        {"run at the very end", {0x00, 0xFF, 0xFF}, 3, kReadPastEnd, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FaxDecoder d = G4Over(c.data, c.flagNum);
        EXPECT_EQ(d.FindFlag(0), c.result) << c.name;
        if (c.result != 0) continue;
        EXPECT_EQ(d.position, c.position) << c.name;
        EXPECT_EQ(d.bitPosition, c.bitPosition) << c.name;
        EXPECT_EQ(d.mark, c.mark) << c.name;
        EXPECT_EQ(d.savedFlagPosition, c.position + 1) << c.name;
    }
}

TEST(BitReader, FindFlagResumesAfterTheLastRunFound) {
    const std::vector<uint8_t> data = {0xFF, 0xFF, 0x00, 0x55, 0xFF, 0xFF, 0x0F, 0x00};
    FaxDecoder d = G4Over(data, 3);
    ASSERT_EQ(d.FindFlag(0), 0);
    EXPECT_EQ(d.position, 2);
    ASSERT_EQ(d.FindFlag(1), 0);  // from the byte after the first run's end
    EXPECT_EQ(d.position, 6);
    EXPECT_EQ(d.mark, 4);
    ASSERT_EQ(d.FindFlag(0), 0);  // mode 0 always starts over
    EXPECT_EQ(d.position, 2);
    d.position = 7;  // mode 2: the later of the saved and the current position
    d.savedFlagPosition = 3;
    EXPECT_EQ(d.FindFlag(2), kReadPastEnd);

    FaxDecoder raw = G4Over(data, 3);
    raw.SetNoFlags(1);
    raw.position = 3;
    EXPECT_EQ(raw.FindFlag(0), 0);
    EXPECT_EQ(raw.position, 3);
    EXPECT_EQ(raw.currentByte, 0x55);
}

}  // namespace
}  // namespace quillon
