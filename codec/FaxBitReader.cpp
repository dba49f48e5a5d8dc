// The decoder's bit reader: byte access with bit-order mapping, bit reads
// across byte boundaries, alignment, and the two resynchronisation searches
// (EOL codes for Group 3, flag runs for Group 4).
#include <algorithm>
#include <array>

#include "codec/BitReversal.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr std::array<uint8_t, 256> kLeadingZeros = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int n = 0;
        while (n < 8 && (b & (0x80 >> n)) == 0) ++n;
        t[b] = static_cast<uint8_t>(n);
    }
    return t;
}();

constexpr std::array<uint8_t, 256> kTrailingZeros = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int n = 0;
        while (n < 8 && (b & (1 << n)) == 0) ++n;
        t[b] = static_cast<uint8_t>(n);
    }
    return t;
}();

// An EOL is at least this many zeros closed by a one.
constexpr int kEolZeros = 11;

}  // namespace

void FaxDecoder::Init(const uint8_t* d, int32_t n, uint8_t order, uint8_t c, uint8_t sense) {
    data = d;
    size = n;
    bitOrder = order;
    coding = c;
    pixelSense = sense;
    position = 0;
    bitPosition = 0;
    width = 0;
    heightLimit = 0;
    mark = 0;
    savedFlagPosition = 0;
    ReadByte(false);
}

void FaxDecoder::InitG4(const uint8_t* d, int32_t n, uint8_t order, uint8_t options, uint8_t sense, uint8_t flagCount) {
    Init(d, n, order, 0, sense);
    g4Options = options;
    flagNum = flagCount;
}

void FaxDecoder::Rewind(const uint8_t* d, int32_t n) {
    data = d;
    size = n;
    position = 0;
    bitPosition = 0;
    ReadByte(false);
}

void FaxDecoder::SeekToBit(int64_t address) {
    address = std::clamp<int64_t>(address, 0, int64_t{std::max(size, 0)} * 8);
    position = static_cast<int32_t>(address / 8);
    bitPosition = static_cast<uint8_t>(address % 8);
    ReadByte(false);
}

void FaxDecoder::SetDimensions(int32_t w, int32_t limit) {
    width = w;
    heightLimit = limit;
}

int FaxDecoder::ReadByte(bool advance) {
    // The position never runs more than one byte past the end, so it
    // cannot overflow however often a caller reads on.
    if (advance && position < size) ++position;
    if (data == nullptr) return currentByte = kReadNoData;
    if (position < 0) return currentByte = kReadBeforeStart;
    if (position >= size) return currentByte = kReadPastEnd;
    const uint8_t b = data[position];
    return currentByte = (bitOrder == kMsbFirst ? b : kBitReversal[b]);
}

int FaxDecoder::ReadBits(int n) {
    if (currentByte < 0) return currentByte;
    const int available = 8 - bitPosition;
    if (n <= available) {
        bitPosition = static_cast<uint8_t>(bitPosition + n);
        return (currentByte >> (available - n)) & ((1 << n) - 1);
    }
    const int high = currentByte & ((1 << available) - 1);
    const int rest = n - available;
    const int next = ReadByte(true);
    if (next < 0) return next;
    bitPosition = static_cast<uint8_t>(rest);
    return (high << rest) | (next >> (8 - rest));
}

void FaxDecoder::UnreadBits(int n) {
    if (n <= bitPosition) {
        bitPosition = static_cast<uint8_t>(bitPosition - n);
        return;
    }
    const int back = n - bitPosition;
    --position;
    ReadByte(false);
    bitPosition = static_cast<uint8_t>(8 - back);
}

void FaxDecoder::AlignToByte(bool even) {
    if (bitPosition > 0 && position < size) ++position;
    if (even && (position & 1) != 0 && position < size) ++position;
    bitPosition = 0;
    ReadByte(false);
}

void FaxDecoder::SkipWord() {
    AlignToByte(false);
    if (size - position < 2) {
        position = size;
    } else {
        position += 2;
    }
    ReadByte(false);
}

// Looks for 11 or more zeros closed by a one at byte boundaries only:
// every such run reaches into the byte that holds its closing one, where
// the zeros are that byte's leading zeros.
int FaxDecoder::FindEol() {
    if (currentByte < 0) return currentByte;
    int zeros = kTrailingZeros[currentByte];
    for (;;) {
        int next;
        for (;;) {
            next = ReadByte(true);
            if (next < 0) return next;
            zeros = std::min(zeros + kLeadingZeros[next], kEolZeros);
            if (next != 0) break;
        }
        bitPosition = static_cast<uint8_t>(kLeadingZeros[next] + 1);
        if (zeros >= kEolZeros) return 0;
        zeros = kTrailingZeros[next];
    }
}

bool FaxDecoder::SkipToOneDLine(int32_t* skippedLines) {
    int32_t skipped = 0;
    for (;;) {
        if (FindEol() < 0) break;
        const int tag = ReadBits(1);
        if (tag < 0) break;
        if (tag == 1) {
            if (skippedLines != nullptr) *skippedLines = skipped;
            return true;
        }
        if (skipped < INT32_MAX) ++skipped;
    }
    if (skippedLines != nullptr) *skippedLines = skipped;
    return false;
}

// Group 4 resynchronisation: finds a run of 0xFF flag bytes of at least
// `flagNum` counts that is followed, after its leading one bits, by two zero
// bits, and leaves the reader at the first zero bit after the run.
int FaxDecoder::FindFlag(int mode) {
    if (noFlags) {
        ReadByte(false);
        return 0;
    }
    int32_t start = 0;
    if (mode == 1) start = savedFlagPosition;
    if (mode == 2) start = std::max(savedFlagPosition, position);
    position = start;
    int b = ReadByte(false);
    for (;;) {
        bitPosition = 0;
        int count = 0;
        if (flagNum > 0) {
            while (b != 0xFF) {
                if (b < 0) return b;
                b = ReadByte(true);
            }
            count = 1;
        }
        mark = position;
        while (b == 0xFF) {
            count = std::min(count + 1, 256);
            b = ReadByte(true);
        }
        if (count < flagNum) continue;
        if (b < 0) return b;
        bitPosition = kLeadingZeros[static_cast<uint8_t>(~b)];
        const int bits = ReadBits(3);
        if (bits < 0) return bits;
        if (bits > 1) {
            b = ReadByte(true);
            continue;
        }
        savedFlagPosition = position + 1;
        UnreadBits(3);
        return 0;
    }
}

}  // namespace quillon
