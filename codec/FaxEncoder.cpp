#include "codec/FaxEncoder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "codec/BitReversal.h"
#include "codec/ByteOrder.h"
#include "codec/EncoderCodes.h"
#include "codec/Limits.h"
#include "codec/RowChanges.h"

namespace quillon {
namespace {

namespace codes = encoder_codes;

// Copies of `width` after a line's changes: a1 and a2 read one past the
// last change, b1 and b2 at most three (the reference cursor stops on the
// first copy of its parity, and b2 is the entry after it).
constexpr int32_t kLineEnds = 4;

bool IsEncodedCoding(int coding) { return coding >= kCodingMhByteAligned && coding <= kCodingG4; }
bool HasEols(int coding) { return coding == kCodingG3OneD || coding == kCodingG3TwoD; }

bool SettingsAreValid(const EncodeOptions& options, int32_t width) {
    if (!IsEncodedCoding(options.coding)) return false;
    if (options.bitOrder != kMsbFirst && options.bitOrder != kLsbFirst) return false;
    if (options.coding == kCodingG3TwoD && options.k < 1) return false;
    return width >= 1 && width <= kMaxPageWidth;
}

// Bits one line can take at most, beside its EOL, tag and fill: see
// EncodedSizeBound.
int64_t LineCodeBitsBound(int32_t width) { return 14 * (int64_t{width} + 2) + 13 * (int64_t{width} / 64 + 2); }

// EOL (12), tag (1), fill before it (7) or the word alignment of Modified
// Huffman (15), and the 32 bits the sink may hold back.
constexpr int64_t kLineFrameBits = 12 + 1 + 15 + 32;
// RTC: six EOLs with their tags and fill; EOFB is two EOLs. Then a byte's
// padding.
constexpr int64_t kStripEndBits = 6 * (12 + 1 + 7) + 8;

// Reverses the bits inside each byte of a word, for data sent least
// significant bit first.
constexpr uint32_t ReverseBitsInBytes(uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    return ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
}

}  // namespace

namespace encoder_detail {

// Collects codes in a 64-bit register, first bit most significant, and
// stores them 32 bits at a time. Lives for one line so that the register
// and the write pointer stay out of memory; the caller has made room for
// the line's bound.
class BitSink {
public:
    BitSink(uint8_t* out, uint64_t pending, int pendingBits, bool lsbFirst)
        : out_(out), pending_(pending), bits_(pendingBits), lsbFirst_(lsbFirst) {}

    [[gnu::always_inline]] void Put(uint32_t code, uint32_t length) {
        if (bits_ + static_cast<int>(length) > 64) Spill();
        pending_ |= uint64_t{code} << (64 - bits_ - static_cast<int>(length));
        bits_ += static_cast<int>(length);
    }
    void Put(codes::Code code) { Put(code.bits, code.length); }

    // Make-up codes as the run needs them, then its terminating code.
    [[gnu::always_inline]] void PutRun(const codes::ColourCodes& colour, int32_t run) {
        while (run > codes::kLongestSingleMakeUpRun) {
            Put(colour.makeUp[2560 / 64]);
            run -= 2560;
        }
        const codes::Code last = colour.terminating[static_cast<size_t>(run & 63)];
        if (run < 64) {
            Put(last);
            return;
        }
        const codes::Code makeUp = colour.makeUp[static_cast<size_t>(run >> 6)];
        Put((makeUp.bits << last.length) | last.bits, makeUp.length + last.length);
    }

    // Zero bits up to the next multiple of `unit` bits (8 or 16), counted
    // from `origin` bits before the sink's start.
    void PadTo(int64_t origin, int unit) {
        const int64_t at = origin + BitsWritten();
        const int pad = static_cast<int>(-at & (unit - 1));
        if (pad > 0) Put(0, static_cast<uint32_t>(pad));
    }

    // The whole bytes held back go out; fewer than eight bits stay.
    void StoreWholeBytes() {
        while (bits_ >= 8) {
            *out_++ = Byte(static_cast<uint8_t>(pending_ >> 56));
            ++written_;
            pending_ <<= 8;
            bits_ -= 8;
        }
    }

    int64_t BitsWritten() const { return written_ * 8 + bits_; }
    uint8_t* out() const { return out_; }
    uint64_t pending() const { return pending_; }
    int pendingBits() const { return bits_; }

private:
    void Spill() {
        uint32_t word = static_cast<uint32_t>(pending_ >> 32);
        if (lsbFirst_) word = ReverseBitsInBytes(word);
        // One store: byte stores would make the compiler reload out_.
        PutBe32(out_, word);
        out_ += 4;
        written_ += 4;
        pending_ <<= 32;
        bits_ -= 32;
    }
    uint8_t Byte(uint8_t b) const { return lsbFirst_ ? kBitReversal[b] : b; }

    uint8_t* out_;
    uint64_t pending_;
    int bits_;
    bool lsbFirst_;
    int64_t written_ = 0;
};

}  // namespace encoder_detail

namespace {

using encoder_detail::BitSink;

// Where the next b1 is: the first reference change right of a0 whose
// index has the parity of a0's colour (even indexes turn the line black,
// odd ones white, so that change is to the other colour).
[[gnu::always_inline]] inline size_t NextB1(const int32_t* reference, size_t j, int32_t a0) {
    while (reference[j] <= a0) j += 2;
    return j;
}

// An EOL, after fill bits when it must end on a byte boundary (it then
// starts 4 bits into a byte), and the tag bit of 2D coding (tag >= 0).
// `stripBits` is how far the strip had got when the sink was opened.
[[gnu::always_inline]] inline void PutEol(BitSink& sink, int64_t stripBits, bool align, int tag) {
    if (align) sink.PadTo(stripBits + 4, 8);
    sink.Put(codes::kEol);
    if (tag >= 0) sink.Put(static_cast<uint32_t>(tag), 1);
}

[[gnu::always_inline]] inline void PutOneDimensionalLine(BitSink& sink, const int32_t* changes, int32_t count,
                                                         int32_t width) {
    // Runs alternate white and black from white; the last one ends at the
    // width, so a line ending black has no white run after it.
    int32_t start = 0;
    for (int32_t i = 0; i < count; i += 2) {
        sink.PutRun(codes::kWhite, changes[i] - start);
        sink.PutRun(codes::kBlack, changes[i + 1] - changes[i]);
        start = changes[i + 1];
    }
    if (count % 2 == 0) sink.PutRun(codes::kWhite, width - start);
}

[[gnu::always_inline]] inline void PutTwoDimensionalLine(BitSink& sink, const int32_t* changes,
                                                         const int32_t* reference, int32_t width) {
    // a0 starts on the imaginary white pixel before the line.
    int32_t a0 = -1;
    int colour = 0;
    size_t i = 0;  // changes[i] is a1
    size_t j = 0;  // reference[j] is b1, reference[j + 1] is b2
    for (;;) {
        const int32_t a1 = changes[i];
        const int32_t b1 = reference[j];
        const int32_t b2 = reference[j + 1];
        if (b2 < a1) {
            sink.Put(codes::kPass);
            a0 = b2;
            j += 2;
        } else if (const int32_t d = a1 - b1; d >= -3 && d <= 3) {
            const int32_t slot = d + 3;  // 0 for VL3 .. 6 for VR3
            sink.Put(codes::kVertical[static_cast<size_t>(slot)]);
            a0 = a1;
            ++i;
            colour ^= 1;
            // The next b1 has the other parity; it is at most one entry
            // back, as four changes cannot fit in |a1 - b1| <= 3.
            j = j > 0 ? j - 1 : 1;
        } else {
            const int32_t a2 = changes[i + 1];
            sink.Put(codes::kHorizontal);
            const int32_t start = a0 < 0 ? 0 : a0;
            sink.PutRun(colour == 0 ? codes::kWhite : codes::kBlack, a1 - start);
            sink.PutRun(colour == 0 ? codes::kBlack : codes::kWhite, a2 - a1);
            a0 = a2;
            i += 2;
        }
        if (a0 >= width) break;
        j = NextB1(reference, j, a0);
    }
}

}  // namespace

int64_t EncodedSizeBound(int32_t width, int64_t rows, int64_t strips, const EncodeOptions& options) {
    if (!SettingsAreValid(options, width) || rows < 0 || strips < 0) return -1;
    const int64_t lineBits = LineCodeBitsBound(width) + kLineFrameBits;
    return (rows * lineBits + std::max<int64_t>(strips, 1) * kStripEndBits) / 8 + 8;
}

FaxEncoder::FaxEncoder() = default;
FaxEncoder::~FaxEncoder() = default;

int FaxEncoder::Start(const EncodeOptions& options, int32_t width) {
    started_ = false;
    bytes_.clear();
    stripByteCounts_.clear();
    used_ = ended_ = 0;
    pending_ = 0;
    pendingBits_ = 0;
    rowsInStrip_ = 0;
    if (!SettingsAreValid(options, width)) return kEncodeBadSettings;
    options_ = options;
    width_ = width;
    // Room for a line and for the end of the strip after it.
    lineBoundBytes_ = static_cast<size_t>((LineCodeBitsBound(width) + kLineFrameBits + kStripEndBits) / 8 + 8);
    try {
        const size_t entries = static_cast<size_t>(width) + kLineEnds;
        current_.assign(entries, width);
        reference_.assign(entries, width);
    } catch (const std::bad_alloc&) {
        return kEncodeNoMemory;
    }
    ResetReference();
    started_ = true;
    return kEncodeOk;
}

void FaxEncoder::ResetReference() { std::fill_n(reference_.begin(), kLineEnds, width_); }

int FaxEncoder::Grow() {
    const size_t needed = used_ + lineBoundBytes_;
    try {
        bytes_.resize(std::max(needed, bytes_.size() * 2));
    } catch (const std::bad_alloc&) {
        return kEncodeNoMemory;
    }
    return kEncodeOk;
}

int FaxEncoder::EncodeRow(const uint8_t* row, bool blackIsOne) {
    if (!started_) return kEncodeNotStarted;
    const int32_t count = FindRowChanges(row, width_, blackIsOne, current_.data());
    std::fill_n(current_.begin() + count, kLineEnds, width_);
    const int status = PrepareLine();
    if (status != kEncodeOk) return status;
    PutLine(current_.data(), count);
    return kEncodeOk;
}

int FaxEncoder::EncodeChanges(const int32_t* changes, int32_t count) {
    if (!started_) return kEncodeNotStarted;
    if (count < 0 || count > width_) return kEncodeBadSettings;
    for (int32_t i = 0; i < count; ++i) {
        const bool inOrder = changes[i] >= 0 && changes[i] < width_ && (i == 0 || changes[i] > changes[i - 1]);
        if (!inOrder) return kEncodeBadSettings;
    }
    std::copy_n(changes, count, current_.begin());
    std::fill_n(current_.begin() + count, kLineEnds, width_);
    const int status = PrepareLine();
    if (status != kEncodeOk) return status;
    PutLine(current_.data(), count);
    return kEncodeOk;
}

FaxEncoder::BitSink FaxEncoder::OpenSink() {
    return BitSink(bytes_.data() + used_, pending_, pendingBits_, options_.bitOrder == kLsbFirst);
}

void FaxEncoder::CloseSink(const BitSink& sink) {
    used_ = static_cast<size_t>(sink.out() - bytes_.data());
    pending_ = sink.pending();
    pendingBits_ = sink.pendingBits();
}

void FaxEncoder::PutLine(const int32_t* changes, int32_t count) {
    const uint8_t coding = options_.coding;
    bool oneD = coding != kCodingG4;
    if (coding == kCodingG3TwoD) oneD = rowsInStrip_ % options_.k == 0;
    BitSink sink = OpenSink();
    const int64_t stripBits = static_cast<int64_t>(used_ - ended_) * 8;
    if (HasEols(coding)) PutEol(sink, stripBits, options_.alignEol, coding == kCodingG3TwoD ? (oneD ? 1 : 0) : -1);
    if (oneD) {
        PutOneDimensionalLine(sink, changes, count, width_);
    } else {
        PutTwoDimensionalLine(sink, changes, reference_.data(), width_);
    }
    if (coding == kCodingMhByteAligned || coding == kCodingMhWordAligned) {
        sink.PadTo(stripBits, coding == kCodingMhWordAligned ? 16 : 8);
    }
    CloseSink(sink);
    // Only 2D codings look back; the swap keeps the line's changes and
    // the copies of `width` after them.
    if (coding == kCodingG3TwoD || coding == kCodingG4) {
        std::swap(current_, reference_);
    }
    ++rowsInStrip_;
}

void FaxEncoder::PutEndOfStrip(BitSink& sink) const {
    const uint8_t coding = options_.coding;
    if (!options_.endOfPage) return;
    if (HasEols(coding)) {
        const int64_t stripBits = static_cast<int64_t>(used_ - ended_) * 8;
        for (int n = 0; n < 6; ++n) PutEol(sink, stripBits, options_.alignEol, coding == kCodingG3TwoD ? 1 : -1);
    } else if (coding == kCodingG4) {
        sink.Put(codes::kEol);
        sink.Put(codes::kEol);
    }
}

int FaxEncoder::EndStrip() {
    const int status = PrepareLine();
    if (status != kEncodeOk) return status;
    BitSink sink = OpenSink();
    PutEndOfStrip(sink);
    sink.PadTo(0, 8);
    sink.StoreWholeBytes();
    CloseSink(sink);
    stripByteCounts_.push_back(static_cast<uint32_t>(used_ - ended_));
    ended_ = used_;
    rowsInStrip_ = 0;
    ResetReference();
    return kEncodeOk;
}

std::vector<uint8_t> FaxEncoder::TakeBytes() {
    std::vector<uint8_t> out = std::move(bytes_);
    out.resize(ended_);
    bytes_.clear();
    used_ = ended_ = 0;
    pending_ = 0;
    pendingBits_ = 0;
    stripByteCounts_.clear();
    rowsInStrip_ = 0;
    ResetReference();
    return out;
}

int EncodePage(const BilevelPage& page, const EncodeOptions& options, int32_t rowsPerStrip, std::vector<uint8_t>& out,
               std::vector<uint32_t>* stripByteCounts) {
    out.clear();
    if (stripByteCounts != nullptr) stripByteCounts->clear();
    const bool hasRaster = page.pixels && page.height >= 0 && page.stride >= (int64_t{page.width} + 7) / 8 &&
                           int64_t{page.height} * page.stride <= static_cast<int64_t>(page.pixels.size());
    if (!hasRaster && page.height > 0) return kEncodeBadSettings;
    FaxEncoder encoder;
    int status = encoder.Start(options, page.width);
    const bool blackIsOne = page.pixelSense == kBlackIsOne;
    for (int32_t y = 0; status == kEncodeOk && y < page.height; ++y) {
        status = encoder.EncodeRow(page.Row(y), blackIsOne);
        if (status == kEncodeOk && rowsPerStrip > 0 && encoder.rowsInStrip() == rowsPerStrip && y + 1 < page.height) {
            status = encoder.EndStrip();
        }
    }
    if (status == kEncodeOk) status = encoder.EndStrip();
    if (status != kEncodeOk) return status;
    if (stripByteCounts != nullptr) {
        try {
            *stripByteCounts = encoder.stripByteCounts();
        } catch (const std::bad_alloc&) {
            return kEncodeNoMemory;
        }
    }
    out = encoder.TakeBytes();
    return kEncodeOk;
}

}  // namespace quillon
