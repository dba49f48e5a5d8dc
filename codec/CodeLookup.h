// Whole-code lookup tables for the T.4 run-length and mode codes and the
// code words of uncompressed mode, generated at compile time from the
// same code lists as the trees.
//
// A table is indexed by the next `bits` bits of the data and gives, for
// every ordinary code, its value (a run length, make-up codes included, a
// mode, or an uncompressed-mode code's UncompressedValue, its tag bit
// included) and its length: entry = length << 12 | value. Entry 0 means
// "not an ordinary code here": an EOL, fill, an extension code or an
// invalid string. The table decoder hands those to the tree, which knows
// how far each of them reads.
//
// Tables come in two index orders. In the first-bit-first order the next
// bit of the data is the index's most significant bit; in the
// least-significant-first order it is bit 0, so data stored least
// significant bit first is looked up without reversing its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/CodeTables.h"
#include "codec/CodeTrees.h"

namespace quillon {

inline constexpr int kWhiteLookupBits = 12;         // the longest white code
inline constexpr int kBlackLookupBits = 13;         // the longest black code
inline constexpr int kModeLookupBits = 7;           // the longest mode code but the extension
inline constexpr int kUncompressedLookupBits = 12;  // the longest exit code and its tag

template <int kBits>
using CodeLookup = std::array<uint16_t, size_t{1} << kBits>;

namespace lookup_builder {

constexpr uint32_t CodeBits(std::string_view text) {
    uint32_t bits = 0;
    for (char c : text) bits = (bits << 1) | (c == '1' ? 1u : 0u);
    return bits;
}

constexpr uint32_t Reverse(uint32_t bits, int length) {
    uint32_t out = 0;
    for (int i = 0; i < length; ++i) out |= ((bits >> i) & 1u) << (length - 1 - i);
    return out;
}

// Fills every index whose leading `length` bits (in the table's order)
// are the code `code` (first bit the most significant).
template <int kBits>
constexpr void Fill(CodeLookup<kBits>& table, uint32_t code, int length, int value, bool lsbFirst) {
    const uint16_t entry = static_cast<uint16_t>((length << 12) | value);
    const uint32_t spare = 1u << (kBits - length);
    for (uint32_t k = 0; k < spare; ++k) {
        const uint32_t index = lsbFirst ? (Reverse(code, length) | (k << length)) : ((code << (kBits - length)) | k);
        table[index] = entry;
    }
}

template <int kBits>
constexpr void Fill(CodeLookup<kBits>& table, std::string_view text, int value, bool lsbFirst) {
    Fill<kBits>(table, CodeBits(text), static_cast<int>(text.size()), value, lsbFirst);
}

template <int kBits, size_t N>
constexpr void FillRuns(CodeLookup<kBits>& table, const t4::RunCode (&codes)[N], bool lsbFirst) {
    for (const t4::RunCode& code : codes) Fill<kBits>(table, code.bits, code.run, lsbFirst);
}

template <int kBits>
constexpr CodeLookup<kBits> BuildRunLookup(bool white, bool lsbFirst) {
    CodeLookup<kBits> table{};
    FillRuns<kBits>(table, white ? t4::kWhiteTerminating : t4::kBlackTerminating, lsbFirst);
    FillRuns<kBits>(table, white ? t4::kWhiteMakeUp : t4::kBlackMakeUp, lsbFirst);
    FillRuns<kBits>(table, t4::kExtendedMakeUp, lsbFirst);
    return table;
}

constexpr CodeLookup<kModeLookupBits> BuildModeLookup(bool lsbFirst) {
    CodeLookup<kModeLookupBits> table{};
    for (const t4::ModeCode& code : t4::kModeCodes) {
        if (static_cast<int>(code.bits.size()) > kModeLookupBits) continue;
        Fill<kModeLookupBits>(table, code.bits, code.mode, lsbFirst);
    }
    return table;
}

// An exit code is filled once for each tag bit after it, as the tree
// reads it.
constexpr CodeLookup<kUncompressedLookupBits> BuildUncompressedLookup(bool lsbFirst) {
    CodeLookup<kUncompressedLookupBits> table{};
    for (const t4::UncompressedCode& code : t4::kUncompressedCodes) {
        const int length = static_cast<int>(code.bits.size());
        for (int tag = 0; tag < (code.exit ? 2 : 1); ++tag) {
            const uint32_t bits =
                code.exit ? CodeBits(code.bits) << 1 | static_cast<uint32_t>(tag) : CodeBits(code.bits);
            Fill<kUncompressedLookupBits>(table, bits, code.exit ? length + 1 : length,
                                          UncompressedValue(code.whites, code.black, code.exit, tag), lsbFirst);
        }
    }
    return table;
}

// A mode table for the change-list decoder, whose entries need no second
// look-up: bits 0-3 the code's length, bit 4 set for a vertical mode,
// bits 8-15 its offset (signed), or the mode for the others. 0: not a
// mode code here.
constexpr CodeLookup<kModeLookupBits> BuildModeStepLookup(bool lsbFirst) {
    constexpr int kOffsets[7] = {0, 1, 2, 3, -1, -2, -3};
    CodeLookup<kModeLookupBits> table{};
    for (const t4::ModeCode& code : t4::kModeCodes) {
        const int length = static_cast<int>(code.bits.size());
        if (length > kModeLookupBits) continue;
        const bool vertical = code.mode <= t4::kModeVL3;
        const int high = vertical ? (kOffsets[code.mode] & 0xFF) : code.mode;
        const uint16_t entry = static_cast<uint16_t>(high << 8 | (vertical ? 16 : 0) | length);
        const uint32_t bits = CodeBits(code.bits);
        const uint32_t spare = 1u << (kModeLookupBits - length);
        for (uint32_t k = 0; k < spare; ++k) {
            const uint32_t index =
                lsbFirst ? (Reverse(bits, length) | (k << length)) : ((bits << (kModeLookupBits - length)) | k);
            table[index] = entry;
        }
    }
    return table;
}

}  // namespace lookup_builder

// How each tree reads an EOL: for z zeros and then the one, whether the
// tree takes one bit past the one (and steps back over it) instead of
// ending on it. The trees read two bits at a step where they can, so it
// depends on z and on the tree only; it is worked out here by walking the
// tree over such strings.
using EolSteps = std::array<bool, 64>;

constexpr EolSteps EolOvershoots(const CodeTree& tree) {
    EolSteps over{};
    for (int zeros = 0; zeros < 64; ++zeros) {
        int taken = 0;
        auto read = [&](int n) {
            int v = 0;
            for (int i = 0; i < n; ++i, ++taken) v = (v << 1) | (taken < zeros ? 0 : 1);
            return v;
        };
        int node = tree.nodes[read(tree.firstBits)];
        while (!IsLeaf(node)) node = (node & 2) ? tree.nodes[node - 2 + read(2)] : tree.nodes[node + read(1)];
        over[zeros] = node == kLeafEolPlus0 || node == kLeafEolPlus1;
    }
    return over;
}

inline constexpr EolSteps kWhiteEolOvershoots = EolOvershoots(kWhiteTree);
inline constexpr EolSteps kBlackEolOvershoots = EolOvershoots(kBlackTree);
inline constexpr EolSteps kModeEolOvershoots = EolOvershoots(kModeTree);
inline constexpr EolSteps kUncompressedEolOvershoots = EolOvershoots(kUncompressedTree);

template <bool kLsbFirst>
struct CodeLookups {
    static constexpr CodeLookup<kWhiteLookupBits> white =
        lookup_builder::BuildRunLookup<kWhiteLookupBits>(true, kLsbFirst);
    static constexpr CodeLookup<kBlackLookupBits> black =
        lookup_builder::BuildRunLookup<kBlackLookupBits>(false, kLsbFirst);
    static constexpr CodeLookup<kModeLookupBits> mode = lookup_builder::BuildModeLookup(kLsbFirst);
    static constexpr CodeLookup<kModeLookupBits> modeStep = lookup_builder::BuildModeStepLookup(kLsbFirst);
    static constexpr CodeLookup<kUncompressedLookupBits> uncompressed =
        lookup_builder::BuildUncompressedLookup(kLsbFirst);
};

constexpr int LookupLength(uint16_t entry) { return entry >> 12; }
constexpr int LookupValue(uint16_t entry) { return entry & 0xFFF; }

// The run tree's leaf for a run value the tables give.
constexpr int RunLeafOf(int run) {
    return run < 64 ? tree_builder::TerminatingLeaf(run) : tree_builder::MakeUpLeaf(run);
}

}  // namespace quillon
