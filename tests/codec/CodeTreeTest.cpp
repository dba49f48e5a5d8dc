#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/CodeLookup.h"
#include "codec/CodeTables.h"
#include "codec/CodeTrees.h"
#include "codec/FaxDecoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::BitsToBytes;

struct Reader {
    std::vector<uint8_t> data;
    FaxDecoder decoder;
    explicit Reader(const std::string& bits) : data(BitsToBytes(bits)) {
        decoder.Init(data.data(), static_cast<int32_t>(data.size()), kMsbFirst, kCodingG3OneD, 0);
    }
};

// Ones after a code keep the data going, so a read past the code's last
// bit would show in the reader's position.
const std::string kTail = "1111111111111111";

template <size_t N>
void ExpectEveryCodeDecodes(const t4::RunCode (&codes)[N], int colour) {
    for (const t4::RunCode& code : codes) {
        Reader r(std::string(code.bits) + kTail);
        EXPECT_EQ(r.decoder.ReadRunCode(colour), code.run) << "colour " << colour << " run " << code.run;
        EXPECT_EQ(r.decoder.BitAddress(), static_cast<int64_t>(code.bits.size()))
            << "colour " << colour << " run " << code.run;
    }
}

TEST(CodeTrees, EveryRunCodeDecodesWithExactlyItsBits) {
    ExpectEveryCodeDecodes(t4::kWhiteTerminating, kWhite);
    ExpectEveryCodeDecodes(t4::kWhiteMakeUp, kWhite);
    ExpectEveryCodeDecodes(t4::kExtendedMakeUp, kWhite);
    ExpectEveryCodeDecodes(t4::kBlackTerminating, kBlack);
    ExpectEveryCodeDecodes(t4::kBlackMakeUp, kBlack);
    ExpectEveryCodeDecodes(t4::kExtendedMakeUp, kBlack);
}

TEST(CodeTrees, EveryModeCodeDecodesWithExactlyItsBits) {
    for (const t4::ModeCode& code : t4::kModeCodes) {
        Reader r(std::string(code.bits) + kTail);
        EXPECT_EQ(r.decoder.ReadModeCode(), code.mode) << code.bits;
        EXPECT_EQ(r.decoder.BitAddress(), static_cast<int64_t>(code.bits.size())) << code.bits;
    }
}

// Uncompressed mode's code words as T.4 prints them, typed here apart
// from the code lists: whites, then a black pixel or not; exits with
// their tag bit.
TEST(CodeTrees, EveryUncompressedCodeWordDecodesWithExactlyItsBits) {
    struct Word {
        const char* bits;
        int whites;
        bool black;
        bool exit;
        int tag;
    };
    const Word words[] = {
        {"1", 0, true, false, 0},
        {"01", 1, true, false, 0},
        {"001", 2, true, false, 0},
        {"0001", 3, true, false, 0},
        {"00001", 4, true, false, 0},
        {"000001", 5, false, false, 0},
        {"00000010", 0, false, true, 0},
        {"00000011", 0, false, true, 1},
        {"000000010", 1, false, true, 0},
        {"000000011", 1, false, true, 1},
        {"0000000010", 2, false, true, 0},
        {"0000000011", 2, false, true, 1},
        {"00000000010", 3, false, true, 0},
        {"00000000011", 3, false, true, 1},
        {"000000000010", 4, false, true, 0},
        {"000000000011", 4, false, true, 1},
    };
    for (const Word& w : words) {
        // Zeros after the word, so that a read past it would show.
        Reader r(std::string(w.bits) + "0000000000000000");
        const int value = r.decoder.ReadUncompressedCode();
        ASSERT_GE(value, 0) << w.bits;
        EXPECT_EQ(UncompressedWhites(value), w.whites) << w.bits;
        EXPECT_EQ(UncompressedBlack(value), w.black) << w.bits;
        EXPECT_EQ(UncompressedExit(value), w.exit) << w.bits;
        if (w.exit) {
            EXPECT_EQ(UncompressedTag(value), w.tag) << w.bits;
        }
        EXPECT_EQ(r.decoder.BitAddress(), static_cast<int64_t>(std::string(w.bits).size())) << w.bits;
    }
}

// The 1D extension 000000001111 in place of a run code of either colour,
// an invalid code when uncompressed mode is off; the 2D one is a mode.
TEST(CodeTrees, ExtensionCodesEnterUncompressedMode) {
    for (int colour : {kWhite, kBlack}) {
        for (uint8_t allowed : {uint8_t{1}, uint8_t{0}}) {
            Reader r("000000001111" + kTail);
            r.decoder.uncompressedMode = allowed;
            EXPECT_EQ(r.decoder.ReadRunCode(colour), allowed ? kCodeUncompressed : kLineInvalidCode) << colour;
            EXPECT_EQ(r.decoder.BitAddress(), 12) << colour;
        }
    }
    Reader m("0000001111" + kTail);
    EXPECT_EQ(m.decoder.ReadModeCode(), t4::kModeUncompressed);
    EXPECT_EQ(m.decoder.BitAddress(), 10);
}

TEST(CodeTrees, WhiteTwoThenBlackThree) {
    Reader r("0111 10" + kTail);
    EXPECT_EQ(r.decoder.ReadRunCode(kWhite), 2);
    EXPECT_EQ(r.decoder.ReadRunCode(kBlack), 3);
    EXPECT_EQ(r.decoder.BitAddress(), 6);
}

// Any number of fill zeros may precede an EOL; whether the tree's two-bit
// reads meet its one bit first or second, the reader ends right after it.
TEST(CodeTrees, EolAfterAnyFillLeavesTheReaderAfterItsOneBit) {
    for (int fill = 0; fill <= 19; ++fill) {
        const std::string eol = std::string(static_cast<size_t>(fill), '0') + "000000000001";
        for (int colour : {kWhite, kBlack}) {
            Reader r(eol + kTail);
            EXPECT_EQ(r.decoder.ReadRunCode(colour), kLineUnexpectedEol) << fill;
            EXPECT_EQ(r.decoder.BitAddress(), fill + 12) << "colour " << colour << " fill " << fill;
        }
        Reader m(eol + kTail);
        EXPECT_EQ(m.decoder.ReadModeCode(), kLineUnexpectedEol) << fill;
        EXPECT_EQ(m.decoder.BitAddress(), fill + 12) << "mode fill " << fill;
        Reader u(eol + kTail);
        EXPECT_EQ(u.decoder.ReadUncompressedCode(), kLineUnexpectedEol) << fill;
        EXPECT_EQ(u.decoder.BitAddress(), fill + 12) << "uncompressed fill " << fill;
    }
}

TEST(CodeTrees, InvalidBitStringsReachTheInvalidLeaf) {
    // The last three are extension codes T.4 does not define.
    for (const char* bits :
         {"0000000001", "0000000010", "00000000110", "000000000011", "000000001110", "000000001101", "000000001000"}) {
        for (int colour : {kWhite, kBlack}) {
            Reader r(std::string(bits) + kTail);
            EXPECT_EQ(r.decoder.ReadRunCode(colour), kLineInvalidCode) << bits;
        }
    }
    for (const char* bits :
         {"00000001", "00000010", "0000001100", "0000001101", "0000001110", "0000001000", "000000001", "0000000001"}) {
        Reader r(std::string(bits) + kTail);
        EXPECT_EQ(r.decoder.ReadModeCode(), kLineInvalidCode) << bits;
    }
}

TEST(CodeTrees, DataEndingInsideACodeIsOutOfData) {
    struct Case {
        int colour;
        const char* bits;  // a whole number of bytes, ending inside a code
    };
    for (const Case& c : {Case{kWhite, "00000000"}, Case{kWhite, "00000001"}, Case{kWhite, "01100110"},
                          Case{kBlack, "00001100"}, Case{kBlack, "00000011"}}) {
        Reader r(c.bits);
        EXPECT_EQ(r.decoder.ReadRunCode(c.colour), kLineOutOfData) << c.bits;
    }
    Reader empty("");
    EXPECT_EQ(empty.decoder.ReadModeCode(), kLineOutOfData);
    // An exit code without its tag; ten zeros, an exit code's or an EOL's.
    for (const char* bits : {"00000001", "0000000000000000"}) {
        Reader u(bits);
        EXPECT_EQ(u.decoder.ReadUncompressedCode(), kLineOutOfData) << bits;
    }
}

// Every index of every lookup table, in both index orders, against the
// tree: an entry names the code the tree finds in the same bits and its
// exact length; an empty entry is a string the tree does not end in an
// ordinary code within the table's bits.
template <int kBits>
void ExpectLookupAgreesWithTree(const CodeLookup<kBits>& table, bool lsbFirst, int tree) {
    for (uint32_t index = 0; index < (1u << kBits); ++index) {
        std::string bits;
        for (int i = 0; i < kBits; ++i) {
            const uint32_t bit = lsbFirst ? (index >> i) & 1 : (index >> (kBits - 1 - i)) & 1;
            bits += bit ? '1' : '0';
        }
        Reader r(bits + kTail);
        const CodeTree& codes = tree == 0   ? kWhiteTree
                                : tree == 1 ? kBlackTree
                                : tree == 2 ? kModeTree
                                            : kUncompressedTree;
        const int leaf = r.decoder.ReadLeaf(codes);
        const int64_t taken = r.decoder.BitAddress();
        const uint16_t entry = table[index];
        const bool ordinary = IsLeaf(leaf) && leaf != kLeafInvalid && leaf != kLeafEol && leaf != kLeafEolPlus0 &&
                              leaf != kLeafEolPlus1 && leaf != kLeafUncompressed && taken <= kBits &&
                              !(tree == 2 && LeafValue(leaf) > t4::kModePass);
        if (!ordinary) {
            ASSERT_EQ(entry, 0) << "tree " << tree << " index " << index;
            continue;
        }
        ASSERT_NE(entry, 0) << "tree " << tree << " index " << index;
        ASSERT_EQ(LookupLength(entry), taken) << "tree " << tree << " index " << index;
        const int value = tree >= 2 ? LeafValue(leaf) : (IsMakeUpLeaf(leaf) ? LeafValue(leaf) * 64 : LeafValue(leaf));
        ASSERT_EQ(LookupValue(entry), value) << "tree " << tree << " index " << index;
    }
}

TEST(CodeLookups, EveryEntryAgreesWithTheTrees) {
    ExpectLookupAgreesWithTree<kWhiteLookupBits>(CodeLookups<false>::white, false, 0);
    ExpectLookupAgreesWithTree<kBlackLookupBits>(CodeLookups<false>::black, false, 1);
    ExpectLookupAgreesWithTree<kModeLookupBits>(CodeLookups<false>::mode, false, 2);
    ExpectLookupAgreesWithTree<kWhiteLookupBits>(CodeLookups<true>::white, true, 0);
    ExpectLookupAgreesWithTree<kBlackLookupBits>(CodeLookups<true>::black, true, 1);
    ExpectLookupAgreesWithTree<kModeLookupBits>(CodeLookups<true>::mode, true, 2);
    ExpectLookupAgreesWithTree<kUncompressedLookupBits>(CodeLookups<false>::uncompressed, false, 3);
    ExpectLookupAgreesWithTree<kUncompressedLookupBits>(CodeLookups<true>::uncompressed, true, 3);
}

// The change-list decoder's mode table holds the same codes as the mode
// table (checked against the tree above), with vertical offsets in place
// of the vertical modes.
template <bool kLsbFirst>
void ExpectModeStepsAgreeWithModes() {
    constexpr int kOffsets[7] = {0, 1, 2, 3, -1, -2, -3};
    for (uint32_t index = 0; index < (1u << kModeLookupBits); ++index) {
        const uint16_t mode = CodeLookups<kLsbFirst>::mode[index];
        const uint16_t step = CodeLookups<kLsbFirst>::modeStep[index];
        if (mode == 0) {
            ASSERT_EQ(step, 0) << index;
            continue;
        }
        ASSERT_EQ(step & 15, LookupLength(mode)) << index;
        const int value = LookupValue(mode);
        const bool vertical = value <= t4::kModeVL3;
        ASSERT_EQ((step & 16) != 0, vertical) << index;
        if (vertical) {
            ASSERT_EQ(static_cast<int8_t>(step >> 8), kOffsets[value]) << index;
        } else {
            ASSERT_EQ(step >> 8, value) << index;
        }
    }
}

TEST(CodeLookups, ModeStepsAgreeWithTheModeTable) {
    ExpectModeStepsAgreeWithModes<false>();
    ExpectModeStepsAgreeWithModes<true>();
}

}  // namespace
}  // namespace quillon
