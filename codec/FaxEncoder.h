// CCITT encoder: bilevel rows into Modified Huffman (byte- or word-aligned
// rows, no EOLs), Group 3 1D and 2D (ITU-T T.4: an EOL before every line,
// optionally byte-aligned, a tag bit after it for 2D, RTC at the end) and
// Group 4 (ITU-T T.6, EOFB at the end), in either bit order.
//
// The codes come from the decoder's code lists (EncoderCodes.h) and the
// two-dimensional modes are chosen as T.4 4.2.1.3.4 and T.6 prescribe
// (pass when b2 lies left of a1, vertical when |a1 - b1| <= 3, otherwise
// horizontal), which is also what libtiff writes, so the output is what any
// decoder expects, bit for bit.
//
// Output goes into a buffer that grows as needed, by strips: each strip
// is coded on its own (Group 4 and Group 3 2D start it against a white
// reference line, or with a 1D line) and ends on a byte boundary, as a
// TIFF strip must. Nothing is thrown; a failed allocation is a status.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/BilevelPage.h"

namespace quillon {

namespace encoder_detail {
class BitSink;
}

struct EncodeOptions {
    uint8_t coding = kCodingG4;  // kCodingMhByteAligned .. kCodingG4
    uint8_t bitOrder = kMsbFirst;
    // Group 3 2D: a 1D line, then k - 1 2D lines (T.4 asks 2 at normal
    // resolution, 4 at fine; any k >= 1 decodes).
    int32_t k = 4;
    // Group 3: fill bits so that every EOL ends on a byte boundary (TIFF
    // T4Options bit 2).
    bool alignEol = false;
    // RTC after the last Group 3 line, EOFB after the last Group 4 line,
    // of every strip.
    bool endOfPage = true;
};

inline constexpr int kEncodeOk = 0;
inline constexpr int kEncodeBadSettings = -1;  // coding, bit order, k or width the decoder does not take
inline constexpr int kEncodeNoMemory = -2;
inline constexpr int kEncodeNotStarted = -3;

// The most bytes `rows` lines of `width` pixels can take under `options`
// in `strips` strips. Per line: the worst T.4 case per run or mode (a
// 2D mode advances a0 by at least one pixel, a horizontal pair by two;
// no code but a make-up is longer than 13 bits, and a make-up code covers
// at least 64 pixels), the EOL, tag and fill; per strip the RTC or EOFB
// and the last byte's padding. -1 for settings Start refuses.
int64_t EncodedSizeBound(int32_t width, int64_t rows, int64_t strips, const EncodeOptions& options);

class FaxEncoder {
public:
    FaxEncoder();
    ~FaxEncoder();
    FaxEncoder(const FaxEncoder&) = delete;
    FaxEncoder& operator=(const FaxEncoder&) = delete;

    // Starts a new output of lines of `width` pixels, dropping what the
    // encoder held. kEncodeOk, kEncodeBadSettings or kEncodeNoMemory.
    int Start(const EncodeOptions& options, int32_t width);

    // Codes one row of packed pixels, leftmost pixel in the most
    // significant bit of the first byte; black pixels are the 1 bits when
    // `blackIsOne`. The row holds at least (width + 7) / 8 bytes.
    int EncodeRow(const uint8_t* row, bool blackIsOne);
    // Codes one row given by its changing elements: `count` increasing
    // positions in [0, width), the first turning the row black.
    int EncodeChanges(const int32_t* changes, int32_t count);

    // Ends the strip in hand (RTC or EOFB as the options say, padding to
    // a byte) and records its length; the next row starts a new strip. A
    // strip with no rows is recorded with its end code alone.
    int EndStrip();

    // The coded bytes of every strip ended so far, one after the other.
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return ended_; }
    // Those bytes, moved out; the encoder starts again empty.
    std::vector<uint8_t> TakeBytes();
    const std::vector<uint32_t>& stripByteCounts() const { return stripByteCounts_; }
    int32_t rowsInStrip() const { return rowsInStrip_; }

private:
    using BitSink = encoder_detail::BitSink;

    // Room for one more line and the end of the strip.
    int PrepareLine() {
        if (!started_) return kEncodeNotStarted;
        return bytes_.size() >= used_ + lineBoundBytes_ ? kEncodeOk : Grow();
    }
    int Grow();
    // A sink that writes where the coded bytes end, and taking back what
    // it wrote: one per line, so that its register stays out of memory.
    BitSink OpenSink();
    void CloseSink(const BitSink& sink);
    void PutLine(const int32_t* changes, int32_t count);
    void PutEndOfStrip(BitSink& sink) const;
    void ResetReference();

    EncodeOptions options_;
    int32_t width_ = 0;
    bool started_ = false;
    // Coded bytes: those of ended strips, then the whole bytes of the
    // strip in hand (`used_` in all); the buffer is larger than that, by
    // at least one line's bound when a line is coded.
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
    size_t ended_ = 0;      // bytes of the strips ended so far
    uint64_t pending_ = 0;  // bits not yet stored, from the most significant
    int pendingBits_ = 0;
    std::vector<uint32_t> stripByteCounts_;
    int32_t rowsInStrip_ = 0;
    // The changes of the line in hand and of the reference line, each
    // followed by copies of `width` so that a1, a2, b1 and b2 past the
    // last change read as the end of the line.
    std::vector<int32_t> current_;
    std::vector<int32_t> reference_;
    size_t lineBoundBytes_ = 0;
};

// Codes a whole page in strips of `rowsPerStrip` rows (0: one strip). The
// page's pixel sense says which bits are black. kEncodeOk or a failure;
// on failure `out` and `stripByteCounts` are empty.
int EncodePage(const BilevelPage& page, const EncodeOptions& options, int32_t rowsPerStrip, std::vector<uint8_t>& out,
               std::vector<uint32_t>* stripByteCounts = nullptr);

}  // namespace quillon
