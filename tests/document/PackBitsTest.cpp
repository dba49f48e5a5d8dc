/*
 * Checks PackBitsRows, which packs a buffer row by row as PackBits codes and returns the packed
 * size, or a negative value when it cannot. Known inputs are compared byte for byte through Pack.
 * Random and extreme inputs go through Pack and then Unpack, a decoder of the test's own, to show
 * that the data survives and no code spans two rows. A sweep over output capacities then finds the
 * smallest that works and looks for bytes written past the end.
 */
#include "container/PackBits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillon {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t byte, size_t n) { return Bytes(n, byte); }

Bytes Join(std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// n bytes that never repeat their neighbour.
Bytes Distinct(size_t n, uint8_t first = 0) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
    return out;
}

// Packed with room to spare, or what PackBitsRows returned on failure.
Bytes Pack(const Bytes& input, size_t rowBytes) {
    // With one-byte rows each input byte becomes a two-byte code, so twice the input is the worst
    // case; the 16 more cover the spare room the packer wants before a write.
    Bytes out(input.size() * 2 + 16);
    const int64_t n = PackBitsRows(input.data(), input.size(), out.data(), out.size(), rowBytes);
    if (n < 0) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

// An unpacker written from the TIFF 6.0 description of PackBits, which also
// records where each code's output starts.
struct Unpacked {
    bool valid = true;
    Bytes bytes;
    std::vector<size_t> codeStarts;
};

Unpacked Unpack(const Bytes& packed) {
    Unpacked u;
    size_t i = 0;
    while (i < packed.size()) {
        // Read as signed, 0 to 127 means header + 1 literal bytes, and -1 to -127 means 1 - header
        // copies of the next byte: 0xFE is -2, three copies, and 0x81 is -127, 128 copies. The
        // value -128 yields nothing and is skipped.
        const int header = static_cast<int8_t>(packed[i++]);
        if (header == -128) continue;
        // A code yields at least one byte, so these starts rise strictly, as the binary search
        // over them needs.
        u.codeStarts.push_back(u.bytes.size());
        if (header >= 0) {
            const size_t n = static_cast<size_t>(header) + 1;
            if (i + n > packed.size()) return {false, {}, {}};
            u.bytes.insert(u.bytes.end(), packed.begin() + static_cast<long>(i),
                           packed.begin() + static_cast<long>(i + n));
            i += n;
        } else {
            if (i >= packed.size()) return {false, {}, {}};
            u.bytes.insert(u.bytes.end(), static_cast<size_t>(1 - header), packed[i++]);
        }
    }
    return u;
}

TEST(PackBits, KnownEncodings) {
    struct Case {
        const char* name;
        Bytes input;
        size_t rowBytes;
        Bytes expected;
    };
    // From 0x10 these bytes reach 0x90 at most, so none is 0xAA and an appended pair stays exactly
    // two long.
    const Bytes literal127 = Distinct(127, 0x10);
    const Bytes literal126 = Distinct(126, 0x10);
    const Bytes literal129 = Distinct(129, 0x10);
    // A literal's header is its length less one, a run's is 1 - length: 200 is 128 + 72, and 1 -
    // 72 = -71 is 0xB9. Folding a pair into 126 literal bytes gives 128, header 0x7F, while 127 +
    // 2 would pass the 128 a code can hold.
    const Case cases[] = {
        {"run then literal", {0xAA, 0xAA, 0xAA, 0x01, 0x02}, 64, {0xFE, 0xAA, 0x01, 0x01, 0x02}},
        {"run of 200 splits at 128", Repeat(0x55, 200), 256, {0x81, 0x55, 0xB9, 0x55}},
        {"single byte", {0x07}, 64, {0x00, 0x07}},
        // A pair inside a literal costs no more as literal bytes.
        {"pair folds into the literal", {0x01, 0xAA, 0xAA, 0x02}, 64, {0x03, 0x01, 0xAA, 0xAA, 0x02}},
        {"triple does not fold", {0x01, 0xAA, 0xAA, 0xAA, 0x02}, 64, {0x00, 0x01, 0xFE, 0xAA, 0x00, 0x02}},
        {"pair ending a long run stays apart from the literal",
         Join({{0x01}, Repeat(0xAA, 130), {0x02}}),
         256,
         {0x00, 0x01, 0x81, 0xAA, 0xFF, 0xAA, 0x00, 0x02}},
        {"fold fills the literal to 128 bytes", Join({literal126, {0xAA, 0xAA}, {0x02}}), 256,
         Join({{0x7F}, literal126, {0xAA, 0xAA}, {0x00, 0x02}})},
        {"no fold into a literal of 127 bytes", Join({literal127, {0xAA, 0xAA}, {0x02}}), 256,
         Join({{0x7E}, literal127, {0xFF, 0xAA}, {0x00, 0x02}})},
        {"literal of 129 bytes splits at 128", literal129, 256,
         Join({{0x7F}, Bytes(literal129.begin(), literal129.begin() + 128), {0x00, literal129.back()}})},
        {"runs stop at each row", Repeat(0xAA, 8), 3, {0xFE, 0xAA, 0xFE, 0xAA, 0xFF, 0xAA}},
        {"literals stop at each row", {1, 2, 3, 4}, 2, {0x01, 1, 2, 0x01, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pack(c.input, c.rowBytes), c.expected) << c.name;
}

Bytes RandomRows(std::mt19937& random, size_t length) {
    // Short runs and lone bytes mixed, so that every state is visited.
    Bytes out;
    std::uniform_int_distribution<int> runLength(1, 6);
    std::uniform_int_distribution<int> value(0, 3);
    while (out.size() < length) {
        // About one draw in six gives 140, more than a code can hold, so that runs must split;
        // otherwise a second draw sets the length.
        const int n = runLength(random) == 6 ? 140 : runLength(random);
        out.insert(out.end(), static_cast<size_t>(n), static_cast<uint8_t>(value(random)));
    }
    out.resize(length);
    return out;
}

TEST(PackBits, RoundTripKeepsEveryRowApart) {
    std::mt19937 random(1234);
    for (size_t rowBytes : {size_t{1}, size_t{2}, size_t{127}, size_t{128}, size_t{129}, size_t{300}}) {
        const size_t length = rowBytes * 7 + rowBytes / 2;  // the last row is shorter
        const Bytes inputs[] = {
            RandomRows(random, length),
            Repeat(0xFF, length),
            Distinct(length),
        };
        for (const Bytes& input : inputs) {
            const Bytes packed = Pack(input, rowBytes);
            const Unpacked u = Unpack(packed);
            ASSERT_TRUE(u.valid) << rowBytes;
            ASSERT_EQ(u.bytes, input) << rowBytes;
            // A code that crossed into a row would have started before it, leaving the row's first
            // offset out of codeStarts.
            for (size_t row = 0; row < length; row += rowBytes) {
                EXPECT_TRUE(std::binary_search(u.codeStarts.begin(), u.codeStarts.end(), row))
                    << "a code crosses into the row at " << row << ", row bytes " << rowBytes;
            }
        }
    }
}

// Each code is written only while three bytes of room remain, so the
// smallest capacity that works is found by trying, and no capacity may let
// a byte land past its end.
TEST(PackBits, CapacityIsNeverOverrun) {
    struct Case {
        Bytes input;
        size_t rowBytes;
        size_t leastCapacity;
    };
    std::mt19937 random(99);
    // 300 bytes make runs of 128, 128 and 44, so the third pair goes at 4, and 4 + 2 < 7 makes 7
    // the least.
    const Case cases[] = {
        {{0xAA, 0xAA, 0xAA, 0x01, 0x02}, 64, 7},  // the last literal byte goes at 4, checked as 4 + 2 < 7
        {Repeat(0x55, 200), 256, 5},              // the second pair goes at 2
        {Repeat(0x55, 300), 300, 7},
        {RandomRows(random, 1000), 129, 0},  // 0: not worked out by hand
    };
    constexpr uint8_t kGuard = 0x5A;
    for (const Case& c : cases) {
        const Bytes packed = Pack(c.input, c.rowBytes);
        ASSERT_FALSE(packed.empty());
        // Zero cannot work for these non-empty inputs, so it means that no capacity has worked
        // yet.
        size_t least = 0;
        for (size_t capacity = 0; capacity <= packed.size() + 3; ++capacity) {
            Bytes out(packed.size() + 8, kGuard);
            const int64_t n = PackBitsRows(c.input.data(), c.input.size(), out.data(), capacity, c.rowBytes);
            for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << capacity;
            if (n < 0) {
                EXPECT_EQ(least, 0u) << "failed at " << capacity << " after working at " << least;
                continue;
            }
            if (least == 0) least = capacity;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), packed) << capacity;
        }
        // The last check is made at size - 2 for a run's pair or at size - 1 for a literal byte;
        // position + 2 < capacity then asks for size + 1 or size + 2.
        EXPECT_GT(least, packed.size());
        EXPECT_LE(least, packed.size() + 2);
        if (c.leastCapacity != 0) {
            EXPECT_EQ(least, c.leastCapacity);
        }
    }
}

// Empty input packs to 0 even with null pointers and zero row bytes; with input, zero row bytes or
// a null buffer gives -1.
TEST(PackBits, ArgumentsThatDescribeNoBuffer) {
    uint8_t out[16];
    const uint8_t in[4] = {1, 2, 3, 4};
    EXPECT_EQ(PackBitsRows(in, 0, out, sizeof out, 4), 0);
    EXPECT_EQ(PackBitsRows(nullptr, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(PackBitsRows(in, sizeof in, out, sizeof out, 0), -1);
    EXPECT_EQ(PackBitsRows(nullptr, sizeof in, out, sizeof out, 4), -1);
    EXPECT_EQ(PackBitsRows(in, sizeof in, nullptr, 0, 4), -1);
}

}  // namespace
}  // namespace quillon
