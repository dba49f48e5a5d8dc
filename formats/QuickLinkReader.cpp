#include "formats/QuickLinkReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/Detection.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

// "QLIIFAX" with its zero byte.
constexpr char kSignature[] = "QLIIFAX";
constexpr size_t kSignatureBytes = sizeof kSignature;

// Header fields.
constexpr size_t kPageCountAt = 8;
constexpr size_t kLastPageLinesAt = 10;
constexpr size_t kPageLinesAt = 12;
constexpr size_t kResolutionAt = 16;
constexpr size_t kOffsetTableAt = 32;

constexpr uint16_t kFaxXResolution = 200;

// The decoder addresses its data with signed 32-bit positions.
int32_t DecoderSize(uint32_t length) {
    return static_cast<int32_t>(std::min<uint32_t>(length, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int QuickLinkReader::CheckSignature() {
    fileHeader.fill(0);
    if (!IsOpen()) return -1;
    // Page offsets live in the whole header; a shorter file has no pages.
    const bool whole = fileSize >= kFileHeaderSize && file.ReadAt(0, fileHeader.data(), fileHeader.size());
    if (!whole || std::memcmp(fileHeader.data(), kSignature, kSignatureBytes) != 0) {
        CloseFile();
        return -2;
    }
    return 0;
}

uint16_t QuickLinkReader::PageCount() const { return GetLe16(&fileHeader[kPageCountAt]); }

uint16_t QuickLinkReader::CountPages() {
    if (PageCount() > kMaxPages) PutLe16(&fileHeader[kPageCountAt], kMaxPages);
    return PageCount();
}

uint32_t QuickLinkReader::PageOffset(int index) const {
    return GetLe32(&fileHeader[kOffsetTableAt + 4 * static_cast<size_t>(index)]);
}

uint32_t QuickLinkReader::PageEnd(uint32_t start) const {
    // A page ends where the next one starts: in a table in file order that
    // is the next entry, and the last page (the next entry 0, or the last
    // entry) runs to the end of the file. Out of order, the next entry may
    // lie before the page or inside another one, so the page ends at the
    // nearest page start after its own instead. Pages then never overlap,
    // which also bounds the trial decoding of a whole file by its size.
    uint32_t end = fileSize;
    for (int i = 0; i < kMaxPages; ++i) {
        const uint32_t offset = PageOffset(i);
        if (offset > start && offset < end) end = offset;
    }
    return end;
}

int QuickLinkReader::ReadPageData(int index) {
    data.clear();
    dataLength = 0;
    if (!IsOpen() || index < 0 || index >= kMaxPages) return -1;
    const uint32_t start = PageOffset(index);
    if (start == 0 || start >= fileSize) return -1;
    return ReadData(start, PageEnd(start) - start) ? 0 : -2;
}

uint16_t QuickLinkReader::YResolution() const {
    switch (GetLe16(&fileHeader[kResolutionAt])) {
        case 1: return 200;
        case 2: return 100;
        default: return 400;
    }
}

int32_t QuickLinkReader::HeightLimit(int index) const {
    if (index == PageCount() - 1) return GetLe16(&fileHeader[kLastPageLinesAt]);
    // A count past the signed range is refused by the decoder as too large.
    const uint32_t lines = GetLe32(&fileHeader[kPageLinesAt]);
    return static_cast<int32_t>(std::min<uint32_t>(lines, std::numeric_limits<int32_t>::max()));
}

bool QuickLinkReader::DecodeDetected(int index, BilevelPage& page) const {
    const int32_t size = DecoderSize(dataLength);
    const int32_t heightLimit = HeightLimit(index);
    DetectionRecord record;
    record.threshold = threshold;
    record.flagCount = flagNum;
    FaxDecoder g3;
    g3.Init(data.data(), size, kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    int result = -1;
    if (DetectG3Coding(g3, record) == 0) {
        // Detection leaves the decoder rewound in the order it accepted;
        // rewinding again rereads the first byte in the order set here.
        g3.SetBitOrder(record.bitOrder);
        g3.Rewind(g3.data, g3.size);
        g3.SetCoding(record.coding);
        g3.SetDimensions(record.width, heightLimit);
        result = g3.DecodePage(page);
    } else {
        FaxDecoder g4;
        g4.InitG4(data.data(), size, kMsbFirst, 0, kWhiteIsOne, 3);
        if (DetectG4Width(g4, record) != 0) return false;
        g4.SetBitOrder(record.bitOrder);
        g4.Rewind(g4.data, g4.size);
        g4.SetDimensions(record.width, heightLimit);
        result = g4.DecodeG4Page(page);
    }
    // The decoders refuse a size or memory before touching the page.
    return result != -1 && page.width > 0 && page.height > 0;
}

void QuickLinkReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || ReadPageData(index) != 0) return;
    DecodeDetected(index, page);
    page.resolutionUnit = 2;
    page.xResolution = kFaxXResolution;
    page.yResolution = YResolution();
}

void QuickLinkReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    // What detection made of each page. Several entries may name the same
    // data; it is detected once.
    struct Placement {
        uint32_t start;
        int32_t heightLimit;
        bool found;
        uint8_t coding;
        uint8_t bitOrder;
        int32_t width;
        int32_t height;
    };
    std::array<Placement, kMaxPages> placed{};
    size_t placedCount = 0;
    for (int i = 0; i < pageCount && i < kMaxPages; ++i) {
        if (!IsOpen() || ReadPageData(i) != 0) continue;
        const uint32_t start = PageOffset(i);
        const int32_t heightLimit = HeightLimit(i);
        const Placement* known = nullptr;
        for (size_t k = 0; k < placedCount; ++k) {
            if (placed[k].start == start && placed[k].heightLimit == heightLimit) known = &placed[k];
        }
        if (known == nullptr) {
            BilevelPage scratch;
            const bool found = DecodeDetected(i, scratch);
            placed[placedCount] = {start, heightLimit, found, scratch.coding, scratch.bitOrder, scratch.width,
                                   scratch.height};
            known = &placed[placedCount++];
        }
        // Only detection tells the coding, bit order and width a TIFF page
        // needs; a page it cannot place is left out rather than written
        // under another page's description.
        if (!known->found) continue;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(known->coding, 0);
        writer->SetFillOrder(known->bitOrder);
        writer->SetSize(static_cast<uint32_t>(known->width), static_cast<uint32_t>(known->height));
        writer->SetPageNumber(static_cast<uint16_t>(i), pageCount);
        writer->WriteDirectory(
            writer->AppendPage(data.data(), dataLength, kFaxXResolution, YResolution(), 2));
    }
}

}  // namespace quillon
