#include "formats/BitwareReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/Detection.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr char kSignature[] = "BIT  FAX";
constexpr size_t kPageCountAt = 9;
constexpr size_t kResolutionAt = 14;
constexpr size_t kRecordsAt = 16;
constexpr size_t kRecordSize = 16;

}  // namespace

uint16_t BitwareReader::HeaderPageCount() const { return GetLe16(fileHeader.data() + kPageCountAt); }

BitwareReader::PageRecord BitwareReader::Record(int index) const {
    const uint8_t* p = fileHeader.data() + kRecordsAt + kRecordSize * static_cast<size_t>(index);
    return {GetLe16(p), GetLe16(p + 2), GetLe32(p + 4), GetLe32(p + 8)};
}

uint16_t BitwareReader::VerticalResolution() const {
    switch (fileHeader[kResolutionAt]) {
        case 0:
            return 100;
        case 1:
            return 200;
        default:
            return 400;
    }
}

int BitwareReader::CheckSignature() {
    if (!IsOpen()) return -1;
    // A header that does not fit leaves no file open, so a later
    // conversion cannot run on a half-read header.
    if (!file.ReadAt(0, fileHeader.data(), fileHeader.size())) {
        CloseFile();
        return -2;
    }
    if (std::memcmp(fileHeader.data(), kSignature, sizeof kSignature - 1) != 0) {
        CloseFile();
        return -3;
    }
    return 0;
}

uint16_t BitwareReader::CountPages() {
    // The record table has room for 127 pages whatever the count says.
    const uint16_t count = std::min(HeaderPageCount(), kBitwareMaxPages);
    PutLe16(fileHeader.data() + kPageCountAt, count);
    if (count == 0) CloseFile();
    return count;
}

int BitwareReader::ReadPageData(int index) {
    if (index < 0 || index >= kBitwareMaxPages || index >= HeaderPageCount()) return -1;
    const PageRecord record = Record(index);
    if (record.dataOffset == 0) return -1;
    // The decoder addresses its data with signed 32-bit positions.
    if (record.dataLength > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -2;
    return ReadData(record.dataOffset, record.dataLength) ? 0 : -2;
}

// Group 3 is tried first, then Group 4; the page is decoded at the size
// its record gives, the detected width only tells that the coding fits.
bool BitwareReader::DecodeDetected(int index, BilevelPage& page) {
    if (ReadPageData(index) != 0) return false;
    const PageRecord record = Record(index);
    // Detection reads the whole page; no use when the decode is refused.
    if (!IsAcceptablePageSize(record.width, record.height)) return false;
    const uint8_t* bytes = data.data();
    const auto size = static_cast<int32_t>(dataLength);
    DetectionRecord detected;
    detected.threshold = threshold;
    detected.flagCount = flagNum;

    FaxDecoder g3;
    g3.Init(bytes, size, kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    if (DetectG3Coding(g3, detected) == 0) {
        g3.SetBitOrder(detected.bitOrder);
        g3.SetCoding(detected.coding);
        g3.Rewind(bytes, size);  // the first byte is read again in that order
        g3.SetDimensions(record.width, record.height);
        g3.DecodePage(page);
        return true;
    }
    FaxDecoder g4;
    g4.InitG4(bytes, size, kMsbFirst, 0, kWhiteIsOne, 3);
    if (DetectG4Width(g4, detected) != 0) return false;
    g4.SetBitOrder(detected.bitOrder);
    g4.Rewind(bytes, size);
    g4.SetDimensions(record.width, record.height);
    // Damaged data may end the page early; the rows decoded before stay.
    g4.DecodeG4Page(page);
    return true;
}

void BitwareReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    ResetPage(page);
    if (!DecodeDetected(index, page) || page.height <= 0) {
        ResetPage(page);
        return;
    }
    page.resolutionUnit = 2;
    page.xResolution = 200;
    page.yResolution = VerticalResolution();
}

void BitwareReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    // A page that does not decode has no coding, size or rows to describe
    // it, so it is left out and the pages that do are numbered in order.
    struct Described {
        int index;
        uint8_t coding;
        uint8_t bitOrder;
        uint32_t width;
        uint32_t height;
        uint16_t yResolution;
    };
    std::array<Described, kBitwareMaxPages> pages{};
    size_t count = 0;
    for (int i = 0; i < pageCount && i < kBitwareMaxPages; ++i) {
        BilevelPage scratch;
        LoadPage(i, scratch);
        if (scratch.width <= 0 || scratch.height <= 0) continue;
        pages[count++] = {i,
                          scratch.coding,
                          scratch.bitOrder,
                          static_cast<uint32_t>(scratch.width),
                          static_cast<uint32_t>(scratch.height),
                          scratch.yResolution};
    }
    for (size_t j = 0; j < count; ++j) {
        const Described& p = pages[j];
        if (ReadPageData(p.index) != 0) return;
        TiffWriter* writer = output.BeginPage(static_cast<int>(j));
        if (writer == nullptr) return;
        writer->SetCoding(p.coding, 0);
        writer->SetFillOrder(p.bitOrder);
        writer->SetSize(p.width, p.height);
        writer->SetPageNumber(static_cast<uint16_t>(j), static_cast<uint16_t>(count));
        writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, 200, p.yResolution, 2));
    }
}

}  // namespace quillon
