// libFuzzer harness over the raw fax path. The first byte picks the
// detection settings; the rest is a raw fax file. It is opened as a raw
// file (detection and decoding of the whole stream into the scratch
// files), every page is loaded, and it is converted to TIFF, all in a
// private scratch folder. The same bytes also go through the in-memory
// detection that format readers use, and the page decode that follows it.
//
// First byte: bits 0-1 bit order (0 or 3 automatic, 1, 2), bit 2
// RawFaxFile, bit 3 NonStandardWidth, bits 4-6 threshold - 1 (small, so
// that short inputs get past detection), bit 7 a minimum width of 64
// instead of 1728.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "codec/Detection.h"
#include "codec/FaxDecoder.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"

namespace {

using namespace quillon;

constexpr int kMostPagesLoaded = 16;
constexpr int32_t kInMemoryHeightLimit = 4096;

struct Settings {
    uint8_t bitOrder;
    uint8_t rawFaxFile;
    uint8_t nonStandardWidth;
    uint16_t threshold;
    int16_t minWidth;
};

Settings SettingsFrom(uint8_t b) {
    const uint8_t order = b & 3;
    Settings s;
    s.bitOrder = static_cast<uint8_t>(order == 3 ? kBitOrderAuto : order);
    s.rawFaxFile = static_cast<uint8_t>((b >> 2) & 1);
    s.nonStandardWidth = static_cast<uint8_t>((b >> 3) & 1);
    s.threshold = static_cast<uint16_t>(1 + ((b >> 4) & 7));
    s.minWidth = static_cast<int16_t>((b & 0x80) ? 64 : 1728);
    return s;
}

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

void OpenLoadAndConvert(const std::string& input, const Settings& s) {
    FaxDocument doc;
    doc.SetScratchFolder(Scratch());
    doc.SetDetectionSettings(s.threshold, 3, s.bitOrder, 0, s.nonStandardWidth, s.minWidth, 0, s.rawFaxFile);
    if (doc.Open(input, kKindRaw) != 0) return;
    const int pages = doc.pageCount < kMostPagesLoaded ? doc.pageCount : kMostPagesLoaded;
    for (int i = 1; i < pages; ++i) doc.LoadPage(kKindRaw, i);
    doc.ConvertToTiff(Scratch().File("output.tif"), kKindRaw);
}

// As a format reader does with pages that do not state their coding.
void DetectAndDecodeInMemory(const uint8_t* data, int32_t size, const Settings& s) {
    DetectionRecord record;
    record.threshold = s.threshold;
    FaxDecoder g3;
    g3.Init(data, size, kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    if (DetectG3Coding(g3, record) == 0) {
        g3.SetBitOrder(record.bitOrder);
        g3.SetCoding(record.coding);
        g3.SetDimensions(record.width, kInMemoryHeightLimit);
        BilevelPage page;
        g3.DecodePage(page);
        return;
    }
    FaxDecoder g4;
    g4.InitG4(data, size, kMsbFirst, kG4NoOptions, kWhiteIsOne, record.flagCount);
    g4.SetNoFlags(s.rawFaxFile);
    if (DetectG4Width(g4, record) == 0) {
        g4.SetBitOrder(record.bitOrder);
        g4.SetDimensions(record.width, kInMemoryHeightLimit);
        BilevelPage page;
        g4.DecodeG4Page(page);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const Settings settings = SettingsFrom(data[0]);
    const std::string input = Scratch().File("input.raw");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    OpenLoadAndConvert(input, settings);
    DetectAndDecodeInMemory(data + 1, static_cast<int32_t>(size - 1), settings);
    return 0;
}
