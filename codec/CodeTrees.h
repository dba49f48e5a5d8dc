// Decision trees for the T.4 run-length and mode codes and the code words
// of uncompressed mode, one byte per node, generated at compile time from
// the code lists in CodeTables.h.
//
// A lookup reads `firstBits` bits; their value is the first node index.
// A node byte f is:
//   f & 1          a leaf; value f >> 2. In run trees f & 2 marks a make-up
//                  code worth value * 64 pixels, else a terminating code.
//   f & 3 == 2     read 2 more bits c; the next node is at (f - 2) + c.
//   f & 3 == 0     read 1 more bit c; the next node is at f + c.
// Reserved leaves: kLeafInvalid, kLeafEol (end of line, read exactly),
// kLeafEolPlus0 / kLeafEolPlus1 (end of line with one bit read past it,
// which the reader must step back over) and, in the run trees,
// kLeafUncompressed (the 1D extension code that enters uncompressed mode).
// They all carry the make-up mark, which no run value past 2560 needs.
//
// A node reads two bits unless a code other than EOL ends after its first
// bit. The node reached after eleven or more zeros loops back to itself on
// two zero bits, so any number of fill zeros may precede an EOL.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/CodeTables.h"

namespace quillon {

inline constexpr uint8_t kLeafUncompressed = 0xEF;
inline constexpr uint8_t kLeafInvalid = 0xF3;
inline constexpr uint8_t kLeafEolPlus0 = 0xF7;
inline constexpr uint8_t kLeafEolPlus1 = 0xFB;
inline constexpr uint8_t kLeafEol = 0xFF;

constexpr bool IsLeaf(int node) { return (node & 1) != 0; }
constexpr bool IsMakeUpLeaf(int node) { return (node & 2) != 0; }
constexpr int LeafValue(int node) { return node >> 2; }

// The value of an uncompressed-mode code, in its leaf and in its lookup
// entries: bits 0-2 its white pixels, bit 3 set when a black pixel follows
// them, bit 4 set for an exit code and bit 5 its tag T.
constexpr int UncompressedValue(int whites, bool black, bool exit, int tag) {
    return whites | (black ? 8 : 0) | (exit ? 16 : 0) | tag << 5;
}
constexpr int UncompressedWhites(int value) { return value & 7; }
constexpr bool UncompressedBlack(int value) { return (value & 8) != 0; }
constexpr bool UncompressedExit(int value) { return (value & 16) != 0; }
constexpr int UncompressedTag(int value) { return (value >> 5) & 1; }

struct CodeTree {
    std::array<uint8_t, 256> nodes{};
    int firstBits = 0;
    int size = 0;  // nodes in use
};

namespace tree_builder {

struct Code {
    uint32_t bits = 0;
    int length = 0;
    uint8_t leaf = 0;
};

constexpr Code MakeCode(std::string_view text, uint8_t leaf) {
    Code code;
    for (char c : text) code.bits = (code.bits << 1) | (c == '1' ? 1u : 0u);
    code.length = static_cast<int>(text.size());
    code.leaf = leaf;
    return code;
}

constexpr uint8_t TerminatingLeaf(int run) { return static_cast<uint8_t>((run << 2) | 1); }
constexpr uint8_t MakeUpLeaf(int run) { return static_cast<uint8_t>(((run / 64) << 2) | 3); }

enum class Kind { kInvalid, kPrefix, kCode };

struct Builder {
    std::array<Code, 128> codes{};
    int codeCount = 0;
    CodeTree tree;
    int nextBlock = 0;
    int fillNode = -1;
    bool overflow = false;

    constexpr void Add(std::string_view bits, uint8_t leaf) { codes[codeCount++] = MakeCode(bits, leaf); }
    // The code `bits` with one more bit after it.
    constexpr void AddWithBit(std::string_view bits, uint32_t bit, uint8_t leaf) {
        Code code = MakeCode(bits, leaf);
        code.bits = code.bits << 1 | bit;
        ++code.length;
        codes[codeCount++] = code;
    }

    // What the bit string (bits, length) is: a whole code, the beginning of
    // one, or neither. Zeros alone always begin an EOL; any run of eleven or
    // more zeros closed by a one is an EOL.
    constexpr Kind Classify(uint32_t bits, int length, uint8_t& leaf) const {
        if (bits == 0) return Kind::kPrefix;
        if (bits == 1 && length >= 12) {
            leaf = kLeafEol;
            return Kind::kCode;
        }
        if (length > 24) return Kind::kInvalid;
        for (int i = 0; i < codeCount; ++i) {
            const Code& c = codes[i];
            if (c.length == length && c.bits == bits) {
                leaf = c.leaf;
                return Kind::kCode;
            }
            if (c.length > length && (c.bits >> (c.length - length)) == bits) return Kind::kPrefix;
        }
        return Kind::kInvalid;
    }

    constexpr int ReadWidth(uint32_t bits, int length) const {
        for (uint32_t b = 0; b < 2; ++b) {
            uint8_t leaf = 0;
            if (Classify((bits << 1) | b, length + 1, leaf) == Kind::kCode && leaf != kLeafEol) return 1;
        }
        return 2;
    }

    constexpr int AllocateBlock() {
        const int block = nextBlock;
        nextBlock += 4;
        if (nextBlock > 256) overflow = true;
        return block;
    }

    // The byte for the node reached after (bits, length) when reading
    // `width` more bits gives `c`.
    constexpr uint8_t Child(uint32_t bits, int length, uint32_t c, int width) {
        uint8_t leaf = 0;
        if (width == 2) {
            const Kind first = Classify((bits << 1) | (c >> 1), length + 1, leaf);
            if (first == Kind::kCode) return (c & 1) ? kLeafEolPlus1 : kLeafEolPlus0;
            if (first == Kind::kInvalid) return kLeafInvalid;
        }
        const uint32_t next = (bits << width) | c;
        switch (Classify(next, length + width, leaf)) {
            case Kind::kCode: return leaf;
            case Kind::kInvalid: return kLeafInvalid;
            case Kind::kPrefix: return Internal(next, length + width);
        }
        return kLeafInvalid;
    }

    constexpr uint8_t Internal(uint32_t bits, int length) {
        const bool fill = bits == 0 && length >= 11;
        if (fill && fillNode >= 0) return static_cast<uint8_t>(fillNode);
        const int width = ReadWidth(bits, length);
        const int block = AllocateBlock();
        if (overflow) return kLeafInvalid;
        const uint8_t self = static_cast<uint8_t>(width == 2 ? block + 2 : block);
        if (fill) fillNode = self;
        for (uint32_t c = 0; c < (1u << width); ++c) {
            tree.nodes[block + c] = Child(bits, length, c, width);
        }
        if (block + (1 << width) > tree.size) tree.size = block + (1 << width);
        return self;
    }

    constexpr CodeTree Build(int firstBits) {
        tree.firstBits = firstBits;
        const int entries = 1 << firstBits;
        nextBlock = (entries + 3) & ~3;
        tree.size = entries;
        for (uint32_t c = 0; c < static_cast<uint32_t>(entries); ++c) {
            uint8_t leaf = 0;
            switch (Classify(c, firstBits, leaf)) {
                case Kind::kCode: tree.nodes[c] = leaf; break;
                case Kind::kInvalid: tree.nodes[c] = kLeafInvalid; break;
                case Kind::kPrefix: tree.nodes[c] = Internal(c, firstBits); break;
            }
        }
        return tree;
    }
};

template <size_t N>
constexpr void AddRuns(Builder& b, const t4::RunCode (&codes)[N]) {
    for (const t4::RunCode& code : codes) {
        b.Add(code.bits, code.run < 64 ? TerminatingLeaf(code.run) : MakeUpLeaf(code.run));
    }
}

constexpr CodeTree BuildRunTree(bool white) {
    Builder b;
    if (white) {
        AddRuns(b, t4::kWhiteTerminating);
        AddRuns(b, t4::kWhiteMakeUp);
    } else {
        AddRuns(b, t4::kBlackTerminating);
        AddRuns(b, t4::kBlackMakeUp);
    }
    AddRuns(b, t4::kExtendedMakeUp);
    b.Add(t4::kOneDUncompressed, kLeafUncompressed);
    CodeTree tree = b.Build(white ? 4 : 2);
    if (b.overflow) tree.size = -1;
    return tree;
}

constexpr CodeTree BuildModeTree() {
    Builder b;
    for (const t4::ModeCode& code : t4::kModeCodes) b.Add(code.bits, TerminatingLeaf(code.mode));
    CodeTree tree = b.Build(1);
    if (b.overflow) tree.size = -1;
    return tree;
}

constexpr uint8_t UncompressedLeaf(const t4::UncompressedCode& code, int tag) {
    return TerminatingLeaf(UncompressedValue(code.whites, code.black, code.exit, tag));
}

// An exit code is two codes here, one for each tag bit after it.
constexpr CodeTree BuildUncompressedTree() {
    Builder b;
    for (const t4::UncompressedCode& code : t4::kUncompressedCodes) {
        if (code.exit) {
            for (int tag = 0; tag < 2; ++tag) {
                b.AddWithBit(code.bits, static_cast<uint32_t>(tag), UncompressedLeaf(code, tag));
            }
        } else {
            b.Add(code.bits, UncompressedLeaf(code, 0));
        }
    }
    CodeTree tree = b.Build(1);
    if (b.overflow) tree.size = -1;
    return tree;
}

}  // namespace tree_builder

inline constexpr CodeTree kWhiteTree = tree_builder::BuildRunTree(true);
inline constexpr CodeTree kBlackTree = tree_builder::BuildRunTree(false);
inline constexpr CodeTree kModeTree = tree_builder::BuildModeTree();
inline constexpr CodeTree kUncompressedTree = tree_builder::BuildUncompressedTree();

static_assert(kWhiteTree.size > 0 && kBlackTree.size > 0 && kModeTree.size > 0 && kUncompressedTree.size > 0,
              "a code tree does not fit in one-byte node indices");

}  // namespace quillon
