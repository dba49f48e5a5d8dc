#include "document/CodedEnd.h"

#include <cstddef>

namespace quillon {

namespace {

constexpr int kEolZeros = 11;

class BackwardBits {
public:
    explicit BackwardBits(const std::vector<uint8_t>& data) : data_(data), bit_(data.size() * 8) {}
    // The bit before the cursor, stepping back; -1 at the start.
    int Previous() {
        if (bit_ == 0) return -1;
        --bit_;
        return (data_[bit_ / 8] >> (7 - bit_ % 8)) & 1;
    }

private:
    const std::vector<uint8_t>& data_;
    size_t bit_;
};

// Steps back over zeros, counting them, to the bit before them (-1 at
// the start of the data).
int ZerosThenBit(BackwardBits& bits, int& zeros) {
    zeros = 0;
    int b = bits.Previous();
    while (b == 0) {
        ++zeros;
        b = bits.Previous();
    }
    return b;
}

}  // namespace

bool EndsWithEndOfPage(const std::vector<uint8_t>& data, bool tagBits) {
    BackwardBits bits(data);
    int zeros = 0;
    // Padding zeros after the end code, then its last 1 bit.
    int b = ZerosThenBit(bits, zeros);
    for (int eol = 0; eol < 2; ++eol) {
        if (b != 1) return false;
        if (tagBits) {
            // The tag bit 1 follows the EOL's own 1 directly.
            if (bits.Previous() != 1) return false;
        }
        b = ZerosThenBit(bits, zeros);
        if (zeros < kEolZeros) return false;
    }
    return true;
}

}  // namespace quillon
