// libFuzzer harness for the page decoders. The first three bytes choose
// the width, bit order, pixel sense, flag handling, uncompressed mode (bit
// 6 of the second byte turns it off) and height limit; the rest is the
// coded data, which every page decoder gets in turn.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"

namespace {

constexpr int32_t kWidths[] = {1728, 2048, 2432, 3456, 4864, 1, 7, 8, 13, 64, 157, 1000, 1800, 2453};

void DecodeEveryWay(const uint8_t* data, int32_t size, int32_t width, uint8_t bitOrder, uint8_t sense, uint8_t flagNum,
                    bool noFlags, uint8_t uncompressed, int32_t heightLimit) {
    using namespace quillon;
    for (uint8_t coding : {kCodingMhByteAligned, kCodingMhWordAligned, kCodingG3OneD, kCodingG3TwoD}) {
        FaxDecoder d;
        d.Init(data, size, bitOrder, coding, sense);
        d.uncompressedMode = uncompressed;
        d.SetDimensions(width, heightLimit);
        BilevelPage page;
        d.DecodePage(page);
    }
    for (bool prefixed : {false, true}) {
        FaxDecoder d;
        d.Init(data, size, bitOrder, kCodingG3OneD, sense);
        d.uncompressedMode = uncompressed;
        d.SetDimensions(width, heightLimit);
        BilevelPage page;
        d.DecodeG3LinePrefixed(page, prefixed);
    }
    FaxDecoder d;
    d.InitG4(data, size, bitOrder, kG4NoOptions, sense, flagNum);
    d.SetNoFlags(noFlags ? 1 : 0);
    d.uncompressedMode = uncompressed;
    d.SetDimensions(width, heightLimit);
    BilevelPage page;
    d.DecodeG4Page(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t width = kWidths[data[0] % (sizeof kWidths / sizeof kWidths[0])];
    const uint8_t bitOrder = (data[1] & 1) ? quillon::kLsbFirst : quillon::kMsbFirst;
    const uint8_t sense = (data[1] >> 1) & 1;
    const bool noFlags = (data[1] >> 2) & 1;
    const uint8_t flagNum = static_cast<uint8_t>((data[1] >> 3) & 7);
    const auto uncompressed = static_cast<uint8_t>(((data[1] >> 6) & 1) ^ 1);
    const int32_t heightLimit = 1 + data[2];
    const size_t coded = size - 3;
    if (coded > (1u << 20)) return 0;
    DecodeEveryWay(data + 3, static_cast<int32_t>(coded), width, bitOrder, sense, flagNum, noFlags, uncompressed,
                   heightLimit);
    return 0;
}
