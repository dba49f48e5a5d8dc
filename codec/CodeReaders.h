// The two ways the line decoders read codes.
//
// TreeCodeReader walks the code trees through the decoder's bit reader,
// one or two bits a step. It is the reference: its results and the bit
// position it leaves after every code define the decoder's behaviour.
//
// TableCodeReader looks whole codes up in a window of the data and keeps
// its bit address in a local, writing it back to the decoder (Sync) only
// when something else is about to use the decoder's reader. Whatever the
// tables do not know (EOL, fill, extension and invalid codes) and the last
// bytes of the data, where a window no longer fits, it leaves to the tree,
// so both readers give the same codes and leave the same reader state.
#pragma once

#include <cstdint>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"
#include "codec/CodeLookup.h"
#include "codec/FaxDecoder.h"

namespace quillon {

constexpr int RunOfLeaf(int leaf) { return IsMakeUpLeaf(leaf) ? LeafValue(leaf) * 64 : LeafValue(leaf); }

class TreeCodeReader {
public:
    explicit TreeCodeReader(FaxDecoder& d) : d_(d) {}

    int Run(int colour) { return d_.ReadRunCode(colour); }
    int Mode() { return d_.ReadModeCode(); }
    int RunLeaf(int colour) { return d_.ReadLeaf(colour == kWhite ? kWhiteTree : kBlackTree); }
    void Sync() {}
    void Reload() {}

private:
    FaxDecoder& d_;
};

template <bool kLsbFirst>
class TableCodeReader {
public:
    explicit TableCodeReader(FaxDecoder& d) : d_(d) { Reload(); }
    ~TableCodeReader() { Sync(); }
    TableCodeReader(const TableCodeReader&) = delete;
    TableCodeReader& operator=(const TableCodeReader&) = delete;

    // As FaxDecoder::ReadRunCode.
    int Run(int colour) {
        const uint16_t entry = Lookup(colour);
        if (entry == 0) return Fallback([&] { return d_.ReadRunCode(colour); });
        bit_ += LookupLength(entry);
        return RunOfLeaf(LookupLeaf(entry));
    }

    // As FaxDecoder::ReadModeCode.
    int Mode() {
        const uint16_t entry = Fits() ? Lookups::mode[Window<kModeLookupBits>()] : 0;
        if (entry == 0) return Fallback([&] { return d_.ReadModeCode(); });
        bit_ += LookupLength(entry);
        return LeafValue(LookupLeaf(entry));
    }

    // As FaxDecoder::ReadLeaf on the run tree of `colour`.
    int RunLeaf(int colour) {
        const uint16_t entry = Lookup(colour);
        if (entry == 0) {
            return Fallback([&] { return d_.ReadLeaf(colour == kWhite ? kWhiteTree : kBlackTree); });
        }
        bit_ += LookupLength(entry);
        return LookupLeaf(entry);
    }

    // Hands the bit address back to the decoder's reader in the form the
    // tree would have left it: the byte holding the last bit read is the
    // current byte, and all of it may be used up (bit position 8).
    void Sync() {
        if (bit_ == synced_) return;
        const int64_t byte = (bit_ - 1) >> 3;
        d_.position = static_cast<int32_t>(byte);
        d_.bitPosition = static_cast<uint8_t>(bit_ - byte * 8);
        const uint8_t b = d_.data[byte];
        d_.currentByte = kLsbFirst ? kBitReversal[b] : b;
        synced_ = bit_;
    }

    // Takes the bit address from the decoder's reader after something else
    // moved it. A reader that has failed (no data, before the start, past
    // the end) stays with the tree.
    void Reload() {
        if (d_.currentByte < 0 || d_.data == nullptr) {
            bit_ = synced_ = 0;
            limit_ = 0;
            return;
        }
        bit_ = synced_ = int64_t{d_.position} * 8 + d_.bitPosition;
        limit_ = d_.size >= 8 ? (int64_t{d_.size} - 7) * 8 : 0;
    }

private:
    using Lookups = CodeLookups<kLsbFirst>;

    // A whole eight-byte window starts at the next bit's byte.
    bool Fits() const { return bit_ < limit_; }

    // The next `kBits` bits, in the tables' index order.
    template <int kBits>
    uint32_t Window() const {
        const uint8_t* p = d_.data + (bit_ >> 3);
        const int skip = static_cast<int>(bit_ & 7);
        if constexpr (kLsbFirst) {
            return static_cast<uint32_t>(GetLe64(p) >> skip) & ((1u << kBits) - 1);
        } else {
            return static_cast<uint32_t>((GetBe64(p) << skip) >> (64 - kBits));
        }
    }

    uint16_t Lookup(int colour) const {
        if (!Fits()) return 0;
        return colour == kWhite ? Lookups::white[Window<kWhiteLookupBits>()]
                                : Lookups::black[Window<kBlackLookupBits>()];
    }

    template <class Read>
    int Fallback(Read read) {
        Sync();
        const int result = read();
        Reload();
        return result;
    }

    FaxDecoder& d_;
    int64_t bit_ = 0;
    int64_t synced_ = 0;
    int64_t limit_ = 0;
};

// Calls `decode.template operator()<Reader>()` with the code reader type
// the decoder is set up for; the decoder makes its reader as a local.
template <class Decode>
int WithCodeReader(const FaxDecoder& d, Decode&& decode) {
    if (d.referenceDecoding) return decode.template operator()<TreeCodeReader>();
    if (d.bitOrder == kMsbFirst) return decode.template operator()<TableCodeReader<false>>();
    return decode.template operator()<TableCodeReader<true>>();
}

}  // namespace quillon
