// Differential libFuzzer harness: the table decoder against the tree
// decoder on the same bytes, for every page decoder. Any difference in
// result, rows or reader state aborts. The input layout is that of the
// page decoder harness, so the two share a corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/BilevelPage.h"
#include "codec/FaxDecoder.h"

namespace {

using namespace quillon;

constexpr int32_t kWidths[] = {1728, 2048, 2432, 3456, 4864, 1, 7, 8, 13, 64, 157, 1000, 1800, 2453};

// One input's settings, shared by all seven calls. The data pointer is borrowed from the fuzzer's
// buffer, past the three settings bytes; flagNum and noFlags reach only call 6.
struct Setup {
    const uint8_t* data;
    int32_t size;
    int32_t width;
    uint8_t bitOrder;
    uint8_t sense;
    uint8_t flagNum;
    bool noFlags;
    uint8_t uncompressed;
    int32_t heightLimit;
};

// 0..3 DecodePage with codings 3..6, 4 and 5 DecodeG3LinePrefixed, 6 DecodeG4Page.
int Decode(const Setup& s, int call, bool reference, BilevelPage& page, FaxDecoder& d) {
    if (call == 6) {
        d.InitG4(s.data, s.size, s.bitOrder, kG4NoOptions, s.sense, s.flagNum);
        d.SetNoFlags(s.noFlags ? 1 : 0);
    } else {
        // The coding ids are taken as consecutive, so call 2 gives 3 + 2 = 5; calls 4 and 5 both
        // use the G3 1D coding and differ only in the prefixed argument below.
        const uint8_t coding = call < 4 ? static_cast<uint8_t>(kCodingMhByteAligned + call) : kCodingG3OneD;
        d.Init(s.data, s.size, s.bitOrder, coding, s.sense);
    }
    d.referenceDecoding = reference ? 1 : 0;
    d.uncompressedMode = s.uncompressed;
    d.SetDimensions(s.width, s.heightLimit);
    if (call == 6) return d.DecodeG4Page(page);
    if (call >= 4) return d.DecodeG3LinePrefixed(page, call == 5);
    return d.DecodePage(page);
}

[[noreturn]] void Differ(int call, const char* what) {
    std::fprintf(stderr, "table and tree decoders differ (call %d): %s\n", call, what);
    std::abort();
}

void Compare(const Setup& s, int call) {
    BilevelPage tablePage, treePage;
    FaxDecoder table, tree;
    // Each side has its own page and decoder, so the order in which the two operands are evaluated
    // does not matter.
    if (Decode(s, call, false, tablePage, table) != Decode(s, call, true, treePage, tree)) Differ(call, "result");
    if (tablePage.height != treePage.height) Differ(call, "height");
    const PageDamage& a = tablePage.damage;
    const PageDamage& b = treePage.damage;
    if (a.lines != b.lines || a.longestRun != b.longestRun || a.firstRow != b.firstRow) {
        Differ(call, "damage");
    }
    if (static_cast<bool>(tablePage.pixels) != static_cast<bool>(treePage.pixels)) Differ(call, "raster");
    // Both pages have a raster or neither does by now; the sizes are compared first so that memcmp
    // stays inside both buffers.
    if (tablePage.pixels &&
        (tablePage.pixels.size() != treePage.pixels.size() ||
         std::memcmp(tablePage.pixels.data(), treePage.pixels.data(), tablePage.pixels.size()) != 0)) {
        Differ(call, "rows");
    }
    // Equal rows are not enough: a decoder that stopped at another bit or kept another mark would
    // go on differently from there.
    if (table.position != tree.position || table.bitPosition != tree.bitPosition ||
        table.currentByte != tree.currentByte || table.mark != tree.mark ||
        table.savedFlagPosition != tree.savedFlagPosition) {
        Differ(call, "reader state");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t coded = size - 3;
    // The cap of 1 MiB also keeps the narrowing to int32_t below exact.
    if (coded > (1u << 20)) return 0;
    Setup s;
    s.data = data + 3;
    s.size = static_cast<int32_t>(coded);
    // The remainder keeps the index inside the table: byte 20 gives 20 % 14 = 6, width 7.
    s.width = kWidths[data[0] % (sizeof kWidths / sizeof kWidths[0])];
    s.bitOrder = (data[1] & 1) ? kLsbFirst : kMsbFirst;
    s.sense = (data[1] >> 1) & 1;
    s.noFlags = (data[1] >> 2) & 1;
    s.flagNum = static_cast<uint8_t>((data[1] >> 3) & 7);
    // The bit is inverted, so 0 leaves the mode on. A second byte of 0x4D means least significant
    // bit first, sense 0, no flags, flagNum 1 and uncompressed mode off.
    s.uncompressed = static_cast<uint8_t>(((data[1] >> 6) & 1) ^ 1);
    // 1 to 256 rows, never 0.
    s.heightLimit = 1 + data[2];
    for (int call = 0; call <= 6; ++call) Compare(s, call);
    return 0;
}
