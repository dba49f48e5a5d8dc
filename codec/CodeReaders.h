// The two ways the line decoders read codes.
//
// TreeCodes walks the code trees through the decoder's bit reader, one or
// two bits a step. It is the reference: its results and the bit position it
// leaves after every code define the decoder's behaviour.
//
// TableCodes looks whole codes up in an eight-byte window of the data. Its
// bit address lives in a small State the line decoder keeps in registers,
// and goes back to the decoder (Store) only when something else is about
// to use the decoder's reader. What the tables do not know (EOL, fill,
// extension and invalid codes), and the last bytes of the data, where a
// window no longer fits, it leaves to the tree, so both give the same codes
// and leave the same reader state.
//
// Both have the same static interface: Load, Store, Run, Mode,
// Uncompressed, RunLeaf.
#pragma once

#include <bit>
#include <cstdint>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"
#include "codec/CodeLookup.h"
#include "codec/FaxDecoder.h"

namespace quillon {

struct TreeCodes {
    static constexpr bool kAccumulated = false;
    struct State {};
    static State Load(const FaxDecoder&) { return {}; }
    static void Store(FaxDecoder&, const State&) {}
    static int Run(FaxDecoder& d, State&, int colour) { return d.ReadRunCode(colour); }
    static int Mode(FaxDecoder& d, State&) { return d.ReadModeCode(); }
    static int Uncompressed(FaxDecoder& d, State&) { return d.ReadUncompressedCode(); }
    static int RunLeaf(FaxDecoder& d, State&, int colour) {
        return d.ReadLeaf(colour == kWhite ? kWhiteTree : kBlackTree);
    }
    static int Bit(FaxDecoder& d, State&) { return d.ReadBits(1); }
};

template <bool kLsbFirst>
struct TableCodes {
    static constexpr bool kAccumulated = true;
    // A 64-bit accumulator of the coming bits, in the tables' order: the
    // next bit is the top bit (most significant first) or bit 0 (least
    // significant first). `count` bits of it are valid, and they end where
    // byte `next` of the data begins. Refilling reads eight bytes at `next`,
    // so it may only run while next < refillEnd. A state with no `next` is
    // the tree's alone.
    struct State {
        const uint8_t* next;
        const uint8_t* refillEnd;
        uint64_t buffer;
        uint32_t count;
        // The tree, reading an EOL that ends a byte, read the next byte's
        // first bit and stepped back over it: it stands at the start of
        // that byte, not at the end of the byte before. Any read after
        // that leaves the usual form again. Kept as the address such an
        // EOL ended at (0 for none), which no read has to touch: the form
        // holds while the address is still that one.
        uintptr_t byteStartAt;
    };

    // Takes the bit address from the decoder's reader. A reader that has
    // failed (no data, before the start, past the end), or that stands in
    // the last eight bytes, stays with the tree.
    static State Load(const FaxDecoder& d) {
        const int64_t address = Address(d);
        if (d.currentByte < 0 || d.data == nullptr || d.size < 8 || (address >> 3) > d.size - 8) {
            return {nullptr, nullptr, 0, 0, 0};
        }
        State s{d.data + (address >> 3), d.data + (d.size - 7), 0, 0, 0};
        Refill(s);
        Consume(s, static_cast<uint32_t>(address & 7));
        return s;
    }

    // Hands the bit address back to the decoder's reader in the form the
    // tree would have left it after reading up to there: the byte holding
    // the last bit read is the current byte, and all of it may be used up
    // (bit position 8). An address the reader already stands at is left in
    // the reader's own form.
    static void Store(FaxDecoder& d, const State& s) {
        if (s.next == nullptr) return;
        const int64_t bit = (s.next - d.data) * 8 - s.count;
        if (bit == Address(d)) return;
        const bool atByteStart = s.byteStartAt != 0 && s.byteStartAt == AddressOf(s);
        const int64_t byte = atByteStart ? bit >> 3 : (bit - 1) >> 3;
        d.position = static_cast<int32_t>(byte);
        d.bitPosition = static_cast<uint8_t>(bit - byte * 8);
        const uint8_t b = d.data[byte];
        d.currentByte = kLsbFirst ? kBitReversal[b] : b;
    }

    // As FaxDecoder::ReadRunCode.
    [[gnu::always_inline]] static int Run(FaxDecoder& d, State& s, int colour) {
        if (Ready(s)) {
            const uint16_t entry = colour == kWhite ? Lookups::white[Peek<kWhiteLookupBits>(s)]
                                                    : Lookups::black[Peek<kBlackLookupBits>(s)];
            if (entry != 0) {
                Consume(s, LookupLength(entry));
                return LookupValue(entry);
            }
            if (TakeEol(s, colour == kWhite ? kWhiteEolOvershoots : kBlackEolOvershoots)) return kLineUnexpectedEol;
        }
        const Slow slow = RunSlow(d, s, colour);
        s = slow.state;
        return slow.result;
    }

    // As FaxDecoder::ReadModeCode.
    [[gnu::always_inline]] static int Mode(FaxDecoder& d, State& s) {
        if (Ready(s)) {
            const uint16_t entry = Lookups::mode[Peek<kModeLookupBits>(s)];
            if (entry != 0) {
                Consume(s, LookupLength(entry));
                return LookupValue(entry);
            }
            if (TakeEol(s, kModeEolOvershoots)) return kLineUnexpectedEol;
        }
        const Slow slow = ModeSlow(d, s);
        s = slow.state;
        return slow.result;
    }

    // As FaxDecoder::ReadUncompressedCode. Uncompressed mode is rare, and
    // kept out of the line decoders' loops, so this need not be inlined.
    static int Uncompressed(FaxDecoder& d, State& s) {
        if (Ready(s)) {
            const uint16_t entry = Lookups::uncompressed[Peek<kUncompressedLookupBits>(s)];
            if (entry != 0) {
                Consume(s, LookupLength(entry));
                return LookupValue(entry);
            }
            if (TakeEol(s, kUncompressedEolOvershoots)) return kLineUnexpectedEol;
        }
        Store(d, s);
        const int result = d.ReadUncompressedCode();
        s = Load(d);
        return result;
    }

    // Mode and Run without the tree: what needs the tree (a code the
    // tables do not know, an EOL they cannot place, the last bytes of the
    // data) gives kNeedsTree, with nothing taken and the decoder's own
    // reader untouched.
    static constexpr int kNeedsTree = -1000;
    [[gnu::always_inline]] static int ModeWithoutTree(State& s) {
        if (!Ready(s)) return kNeedsTree;
        const uint16_t entry = Lookups::mode[Peek<kModeLookupBits>(s)];
        if (entry != 0) {
            Consume(s, LookupLength(entry));
            return LookupValue(entry);
        }
        return TakeEol(s, kModeEolOvershoots) ? kLineUnexpectedEol : kNeedsTree;
    }
    // The next mode as a ModeStep entry (CodeLookup.h), taken; 0 for what
    // needs the tree or is an EOL, with nothing taken.
    [[gnu::always_inline]] static int ModeStepWithoutTree(State& s) {
        if (!Ready(s)) return 0;
        const uint16_t entry = Lookups::modeStep[Peek<kModeLookupBits>(s)];
        Consume(s, entry & 15u);
        return entry;
    }
    [[gnu::always_inline]] static int RunWithoutTree(State& s, int colour) {
        if (!Ready(s)) return kNeedsTree;
        const uint16_t entry =
            colour == kWhite ? Lookups::white[Peek<kWhiteLookupBits>(s)] : Lookups::black[Peek<kBlackLookupBits>(s)];
        if (entry == 0) return kNeedsTree;
        Consume(s, LookupLength(entry));
        return LookupValue(entry);
    }
    template <int kColour>
    [[gnu::always_inline]] static int RunWithoutTree(State& s) {
        return RunWithoutTree(s, kColour);
    }

    // A run code of `kColour`, or an EOL, as Run reads them; kNeedsTree for
    // the rest, with nothing taken.
    template <int kColour>
    [[gnu::always_inline]] static int RunOrEolWithoutTree(State& s) {
        if (!Ready(s)) return kNeedsTree;
        const uint16_t entry =
            kColour == kWhite ? Lookups::white[Peek<kWhiteLookupBits>(s)] : Lookups::black[Peek<kBlackLookupBits>(s)];
        if (entry != 0) {
            Consume(s, LookupLength(entry));
            return LookupValue(entry);
        }
        return TakeEol(s, kColour == kWhite ? kWhiteEolOvershoots : kBlackEolOvershoots) ? kLineUnexpectedEol
                                                                                         : kNeedsTree;
    }

    // Takes the `length` bits `code` (in the tables' order) if they come
    // next; false, with nothing taken, if not or if the tree must decide.
    [[gnu::always_inline]] static bool TakeCode(State& s, uint32_t code, uint32_t length) {
        if (!Ready(s) || s.count < length) return false;
        const uint32_t next = kLsbFirst ? static_cast<uint32_t>(s.buffer) & ((1u << length) - 1)
                                        : static_cast<uint32_t>(s.buffer >> (64 - length));
        if (next != code) return false;
        Consume(s, length);
        return true;
    }

    // Takes a V0 code (the single bit 1) just as Mode would take it. false,
    // with nothing taken, when the next code is another one or the
    // accumulator cannot tell without the tree.
    [[gnu::always_inline]] static bool TakeVerticalZero(State& s) {
        if (!Ready(s)) return false;
        const bool one = kLsbFirst ? (s.buffer & 1) != 0 : (s.buffer >> 63) != 0;
        if (!one) return false;
        Consume(s, 1);
        return true;
    }

    // Whether the next bits are a V0 code and then eleven zeros, the start
    // of an EOL (or of damage): an MR line that ends at its first code.
    [[gnu::always_inline]] static bool VerticalZeroThenZeros(State& s) {
        if (!Ready(s)) return false;
        return Peek<12>(s) == (kLsbFirst ? 0x001u : 0x800u);
    }

    // As FaxDecoder::ReadBits(1): a G3 2D line's tag bit.
    static int Bit(FaxDecoder& d, State& s) {
        if (s.count == 0 && s.next != nullptr && s.next < s.refillEnd) Refill(s);
        if (s.count == 0) {
            Store(d, s);
            const int bit = d.ReadBits(1);
            s = Load(d);
            return bit;
        }
        const int bit = kLsbFirst ? static_cast<int>(s.buffer & 1) : static_cast<int>(s.buffer >> 63);
        Consume(s, 1);
        return bit;
    }

    // As FaxDecoder::ReadLeaf on the run tree of `colour`.
    [[gnu::always_inline]] static int RunLeaf(FaxDecoder& d, State& s, int colour) {
        if (Ready(s)) {
            const uint16_t entry = colour == kWhite ? Lookups::white[Peek<kWhiteLookupBits>(s)]
                                                    : Lookups::black[Peek<kBlackLookupBits>(s)];
            if (entry != 0) {
                Consume(s, LookupLength(entry));
                return RunLeafOf(LookupValue(entry));
            }
        }
        const Slow slow = RunLeafSlow(d, s, colour);
        s = slow.state;
        return slow.result;
    }

private:
    using Lookups = CodeLookups<kLsbFirst>;

    struct Slow {
        int result;
        State state;
    };

    static int64_t Address(const FaxDecoder& d) { return int64_t{d.position} * 8 + d.bitPosition; }

    // True when the accumulator holds a whole code's worth of bits. It is
    // topped up only when it runs low, so that the refill's load does not
    // wait on the code just read.
    [[gnu::always_inline]] static bool Ready(State& s) {
        if (s.count >= 32) return true;
        if (s.next < s.refillEnd) {
            Refill(s);
            return true;
        }
        return s.count >= kBlackLookupBits;
    }

    // An EOL whose one lies among the valid bits is taken here, with the
    // form the tree leaves the reader in: when the tree steps back over a
    // bit past the one and that bit began a byte, it stands at the start
    // of that byte rather than at the end of the byte before.
    [[gnu::always_inline]] static bool TakeEol(State& s, const EolSteps& overshoots) {
        const uint32_t zeros = kLsbFirst ? static_cast<uint32_t>(std::countr_zero(s.buffer))
                                         : static_cast<uint32_t>(std::countl_zero(s.buffer));
        if (zeros < 11 || zeros >= s.count) return false;
        // The bit address modulo 8 is that of minus `count`, since `next`
        // is a byte address.
        const uint32_t at = (0u - s.count) & 7;
        Consume(s, zeros + 1);
        s.byteStartAt = overshoots[zeros] && ((at + zeros + 2) & 7) == 1 ? AddressOf(s) : 0;
        return true;
    }

    // Tops the accumulator up to at least 56 valid bits with whole bytes.
    [[gnu::always_inline]] static void Refill(State& s) {
        if constexpr (kLsbFirst) {
            s.buffer |= GetLe64(s.next) << s.count;
        } else {
            s.buffer |= GetBe64(s.next) >> s.count;
        }
        s.next += (63 - s.count) >> 3;
        s.count |= 56;
    }

    template <int kBits>
    [[gnu::always_inline]] static uint32_t Peek(const State& s) {
        if constexpr (kLsbFirst) {
            return static_cast<uint32_t>(s.buffer) & ((1u << kBits) - 1);
        } else {
            return static_cast<uint32_t>(s.buffer >> (64 - kBits));
        }
    }

    // A bit address that refilling leaves alone and every read changes.
    static uintptr_t AddressOf(const State& s) { return reinterpret_cast<uintptr_t>(s.next) * 8 - s.count; }

    [[gnu::always_inline]] static void Consume(State& s, uint32_t bits) {
        if constexpr (kLsbFirst) {
            s.buffer >>= bits;
        } else {
            s.buffer <<= bits;
        }
        s.count -= bits;
    }

    // The tree's turn. These take and give the state by value, so that the
    // line decoders never hand out its address and can keep it in registers.
    [[gnu::noinline]] static Slow RunSlow(FaxDecoder& d, State s, int colour) {
        Store(d, s);
        const int result = d.ReadRunCode(colour);
        return {result, Load(d)};
    }
    [[gnu::noinline]] static Slow ModeSlow(FaxDecoder& d, State s) {
        Store(d, s);
        const int result = d.ReadModeCode();
        return {result, Load(d)};
    }
    [[gnu::noinline]] static Slow RunLeafSlow(FaxDecoder& d, State s, int colour) {
        Store(d, s);
        const int result = d.ReadLeaf(colour == kWhite ? kWhiteTree : kBlackTree);
        return {result, Load(d)};
    }
};

// Calls `decode.template operator()<Codes>()` with the code reader the
// decoder is set up for.
template <class Decode>
int WithCodeReader(const FaxDecoder& d, Decode&& decode) {
    if (d.referenceDecoding) return decode.template operator()<TreeCodes>();
    if (d.bitOrder == kMsbFirst) return decode.template operator()<TableCodes<false>>();
    return decode.template operator()<TableCodes<true>>();
}

}  // namespace quillon
