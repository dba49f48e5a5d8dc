#include "container/PackBits.h"

namespace quillon {
namespace {

// The longest literal is 128 bytes (header 127); the longest replicate
// code repeats a byte 128 times (header 0x81).
constexpr uint8_t kLiteralHeaderFull = 127;
constexpr size_t kLongestReplicate = 128;
constexpr uint8_t kReplicateOfTwo = 0xFF;

enum class PackState { kBase, kLiteral, kRun, kLiteralRun };

class RowPacker {
public:
    RowPacker(uint8_t* output, size_t capacity) : output_(output), capacity_(capacity) {}

    // Packs one row; false when the output is full.
    bool PackRow(const uint8_t* row, size_t length) {
        state_ = PackState::kBase;
        size_t i = 0;
        while (i < length) {
            const size_t n = EqualBytesFrom(row + i, length - i);
            if (!PackGroup(row[i], n)) return false;
            i += n;
        }
        return true;
    }

    size_t written() const { return position_; }

private:
    static size_t EqualBytesFrom(const uint8_t* p, size_t available) {
        size_t n = 1;
        while (n < available && p[n] == p[0]) ++n;
        return n;
    }

    // Up to three bytes may follow one check, hence the slack of two.
    bool HasRoom() const { return position_ + 2 < capacity_; }

    bool PackGroup(uint8_t byte, size_t n) {
        for (;;) {
            if (!HasRoom()) return false;
            switch (state_) {
                case PackState::kBase:
                case PackState::kRun:
                    if (n > 1) return WriteReplicate(byte, n, PackState::kRun);
                    StartLiteral(byte);
                    return true;
                case PackState::kLiteral:
                    if (n > 1) return WriteReplicate(byte, n, PackState::kLiteralRun);
                    ExtendLiteral(byte);
                    return true;
                case PackState::kLiteralRun:
                    if (n == 1 && CanFoldReplicateIntoLiteral()) {
                        FoldReplicateIntoLiteral();
                    } else {
                        state_ = PackState::kRun;
                    }
                    break;  // the group is handled again in the new state
            }
        }
    }

    bool WriteReplicate(uint8_t byte, size_t n, PackState next) {
        while (n > kLongestReplicate) {
            if (!HasRoom()) return false;
            Put(static_cast<uint8_t>(1 - kLongestReplicate), byte);
            n -= kLongestReplicate;
        }
        if (!HasRoom()) return false;
        Put(static_cast<uint8_t>(1 - n), byte);
        state_ = next;
        return true;
    }

    void StartLiteral(uint8_t byte) {
        literalHeader_ = position_;
        Put(0, byte);
        state_ = PackState::kLiteral;
    }

    void ExtendLiteral(uint8_t byte) {
        output_[position_++] = byte;
        if (++output_[literalHeader_] == kLiteralHeaderFull) state_ = PackState::kBase;
    }

    // A replicate code of two costs as much as the two bytes themselves, so
    // when a single byte follows it they all join the literal before it
    // instead of starting another. Only a replicate that directly follows
    // the literal may join it: the pair 0xFF b that ends a longer run (0x81
    // b 0xFF b) sits apart from the literal.
    bool CanFoldReplicateIntoLiteral() const {
        const uint8_t header = output_[literalHeader_];
        const size_t literalEnd = literalHeader_ + 1 + size_t{header} + 1;
        return output_[position_ - 2] == kReplicateOfTwo && literalEnd == position_ - 2 &&
               header < kLiteralHeaderFull - 1;
    }

    void FoldReplicateIntoLiteral() {
        output_[position_ - 2] = output_[position_ - 1];
        output_[literalHeader_] = static_cast<uint8_t>(output_[literalHeader_] + 2);
        state_ = output_[literalHeader_] == kLiteralHeaderFull ? PackState::kBase : PackState::kLiteral;
    }

    void Put(uint8_t header, uint8_t byte) {
        output_[position_++] = header;
        output_[position_++] = byte;
    }

    uint8_t* output_;
    size_t capacity_;
    size_t position_ = 0;
    size_t literalHeader_ = 0;  // position of the header of the literal being extended
    PackState state_ = PackState::kBase;
};

}  // namespace

int64_t PackBitsRows(const uint8_t* input, size_t length, uint8_t* output, size_t capacity, size_t rowBytes) {
    if (length == 0) return 0;
    if (input == nullptr || rowBytes == 0 || (output == nullptr && capacity > 0)) return -1;
    RowPacker packer(output, capacity);
    for (size_t start = 0; start < length; start += rowBytes) {
        const size_t piece = length - start < rowBytes ? length - start : rowBytes;
        if (!packer.PackRow(input + start, piece)) return -1;
    }
    return static_cast<int64_t>(packer.written());
}

}  // namespace quillon
