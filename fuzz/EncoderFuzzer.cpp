// libFuzzer harness for the CCITT encoder: any raster, coded in any
// coding, bit order and strip size, must decode back to itself, and the
// coded size must stay within EncodedSizeBound. The least significant
// bit first output must be the other's bytes reversed.
//
// Input: byte 0 bits 0-2 the coding (MH byte and word aligned, G3 1D,
// G3 2D, G4; 5-7 fold onto G3 2D and G4 with byte-aligned EOLs), bit 3
// bit order, bit 4 pixel sense, bits 5-6 strips (none, 1, 3 or 16 rows),
// bit 7 how the rest is read; bytes 1-2 the width (1 to 9000), byte 3 the
// height (1 to 64) and K (low 3 bits + 1). The rest is the raster as
// packed rows, or (bit 7) as run lengths of alternating colour, a byte
// each times 1 to 64 pixels, so that long runs and make-up codes come up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/FaxDecoder.h"
#include "codec/FaxEncoder.h"

namespace {

using namespace quillon;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "encoder: %s\n", what);
    std::abort();
}

struct Setup {
    EncodeOptions options;
    uint8_t sense = 0;
    int32_t rowsPerStrip = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool runLengths = false;
};

Setup ReadSetup(const uint8_t* data) {
    static constexpr uint8_t kCodings[8] = {
        kCodingMhByteAligned, kCodingMhWordAligned, kCodingG3OneD, kCodingG3TwoD, kCodingG4,
        kCodingG3OneD,        kCodingG3TwoD,        kCodingG4};
    static constexpr int32_t kStrips[4] = {0, 1, 3, 16};
    Setup s;
    s.options.coding = kCodings[data[0] & 7];
    s.options.alignEol = (data[0] & 7) >= 5;
    s.options.bitOrder = (data[0] & 8) ? kLsbFirst : kMsbFirst;
    s.sense = (data[0] >> 4) & 1;
    s.rowsPerStrip = kStrips[(data[0] >> 5) & 3];
    s.runLengths = (data[0] & 0x80) != 0;
    s.width = 1 + (data[1] | (data[2] << 8)) % 9000;
    s.height = 1 + (data[3] >> 2) % 64;
    s.options.k = 1 + (data[3] & 3) * 2;
    return s;
}

BilevelPage MakePage(const Setup& s, const uint8_t* data, size_t size) {
    BilevelPage page;
    page.width = s.width;
    page.height = s.height;
    page.stride = (s.width + 7) / 8;
    page.pixelSense = s.sense;
    const size_t bytes = static_cast<size_t>(page.stride) * static_cast<size_t>(page.height);
    page.pixels = PixelBuffer::Allocate(bytes);
    if (!s.runLengths) {
        std::memcpy(page.pixels.data(), data, std::min(bytes, size));
    } else {
        // Alternating runs, black as 1 bits, laid over the whole raster.
        int64_t at = 0;
        const int64_t total = int64_t{s.width} * s.height;
        for (size_t i = 0; i < size && at < total; ++i) {
            const int64_t run = int64_t{data[i]} * (1 + static_cast<int64_t>(data[0] & 0x3F));
            if (i % 2 == 1) {
                for (int64_t p = at; p < std::min(total, at + run); ++p) {
                    const int64_t y = p / s.width, x = p % s.width;
                    page.pixels.data()[y * page.stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            at += run;
        }
    }
    if (s.sense == kWhiteIsOne && s.runLengths) InvertPage(page);
    ClearPagePadding(page);
    return page;
}

BilevelPage Decode(const uint8_t* data, size_t size, const Setup& s, uint8_t bitOrder, int32_t rows) {
    FaxDecoder decoder;
    BilevelPage page;
    const auto length = static_cast<int32_t>(size);
    if (s.options.coding == kCodingG4) {
        decoder.InitG4(data, length, bitOrder, kG4NoOptions, s.sense, 3);
        decoder.SetDimensions(s.width, rows);
        decoder.DecodeG4Page(page);
    } else {
        decoder.Init(data, length, bitOrder, s.options.coding, s.sense);
        decoder.SetDimensions(s.width, rows);
        decoder.DecodePage(page);
    }
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const Setup s = ReadSetup(data);
    const BilevelPage page = MakePage(s, data + 4, size - 4);

    std::vector<uint8_t> coded;
    std::vector<uint32_t> strips;
    if (EncodePage(page, s.options, s.rowsPerStrip, coded, &strips) != kEncodeOk) Fail("refused a valid page");
    const int64_t bound = EncodedSizeBound(s.width, s.height, static_cast<int64_t>(strips.size()), s.options);
    if (static_cast<int64_t>(coded.size()) > bound) Fail("past its size bound");

    EncodeOptions other = s.options;
    other.bitOrder = s.options.bitOrder == kMsbFirst ? kLsbFirst : kMsbFirst;
    std::vector<uint8_t> reversed;
    if (EncodePage(page, other, s.rowsPerStrip, reversed, nullptr) != kEncodeOk) Fail("refused the other order");
    if (reversed.size() != coded.size()) Fail("bit orders differ in size");
    for (size_t i = 0; i < coded.size(); ++i) {
        if (kBitReversal[coded[i]] != reversed[i]) Fail("bit orders differ");
    }

    size_t offset = 0;
    int32_t firstRow = 0;
    for (uint32_t count : strips) {
        const int32_t rows = s.rowsPerStrip > 0 ? std::min(s.rowsPerStrip, s.height - firstRow) : s.height;
        const BilevelPage back = Decode(coded.data() + offset, count, s, s.options.bitOrder, rows);
        if (back.height != rows) Fail("rows lost");
        for (int32_t y = 0; y < rows; ++y) {
            if (std::memcmp(back.Row(y), page.Row(firstRow + y), static_cast<size_t>(page.stride)) != 0) {
                Fail("a row decodes differently");
            }
        }
        offset += count;
        firstRow += rows;
    }
    if (firstRow != s.height || offset != coded.size()) Fail("strips do not cover the page");
    return 0;
}
