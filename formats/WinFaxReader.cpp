#include "formats/WinFaxReader.h"

#include <algorithm>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

// Header fields (offsets within the 128 bytes).
constexpr size_t kWidthAt = 3;
constexpr size_t kHeightAt = 5;
constexpr size_t kNumberAAt = 89;
constexpr size_t kNumberBAt = 105;
constexpr size_t kFactorKAt = 113;
constexpr size_t kFactorMAt = 114;
constexpr size_t kResolutionAt = 115;
constexpr size_t kDataLengthAt = 116;

constexpr uint16_t kFaxXResolution = 200;

bool Listed(const PageTable& table, uint32_t offset) {
    for (int i = 0; i < table.count(); ++i) {
        if (table.Entry(i) == offset) return true;
    }
    return false;
}

// The nearest listed page after `offset`, or `end`.
uint32_t NextListedPage(const PageTable& table, uint32_t offset, uint32_t end) {
    for (int i = 0; i < table.count(); ++i) {
        const uint32_t entry = table.Entry(i);
        if (entry > offset && entry < end) end = entry;
    }
    return end;
}

// The decoder addresses its data with signed 32-bit positions.
int32_t DecoderSize(uint32_t length) {
    return static_cast<int32_t>(std::min<uint32_t>(length, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int WinFaxReader::CheckPageHeader(uint32_t offset) {
    pageHeader.fill(0);
    if (!IsOpen()) return -1;
    // A header cut off by the end of the file is no page: its data length
    // could not be measured from it.
    if (offset > fileSize || fileSize - offset < kPageHeaderSize) return -2;
    if (!file.ReadAt(offset, pageHeader.data(), pageHeader.size())) return -2;
    return pageHeader[0] == 0x0B && pageHeader[1] == 0x23 ? 0 : -2;
}

uint64_t WinFaxReader::NextPageOffset() const {
    const uint64_t k = pageHeader[kFactorKAt];
    const uint64_t m = pageHeader[kFactorMAt];
    return k * m + GetLe32(&pageHeader[kDataLengthAt]) + GetLe32(&pageHeader[kNumberAAt]) +
           GetLe32(&pageHeader[kNumberBAt]);
}

uint16_t WinFaxReader::CountPages() {
    pageTable.Clear();
    uint32_t offset = 0;
    while (CheckPageHeader(offset) == 0) {
        if (pageTable.Add(offset) != 0) break;
        const uint64_t next = NextPageOffset();
        // The chain ends at the end of the file, and where it leads back to
        // a page already listed (it would go round for ever).
        if (next >= fileSize || Listed(pageTable, static_cast<uint32_t>(next))) break;
        offset = static_cast<uint32_t>(next);
    }
    if (pageTable.count() == 0) CloseFile();
    return pageTable.count();
}

int32_t WinFaxReader::Width() const {
    const uint16_t width = GetLe16(&pageHeader[kWidthAt]);
    return width == 0 ? kDefaultWidth : width;
}

int32_t WinFaxReader::Height() const {
    const uint16_t height = GetLe16(&pageHeader[kHeightAt]);
    return height == 0 ? kDefaultHeight : height;
}

int WinFaxReader::ReadPageData(int index) {
    if (!IsOpen() || index < 0 || index >= pageTable.count()) return -1;
    const uint32_t offset = pageTable.Entry(index);
    if (CheckPageHeader(offset) != 0) return -1;
    // The data runs at most to the end of the file, and never into the
    // header of another page: in a file whose pages follow each other that
    // changes nothing, while overlapping pages of a damaged chain would
    // each be read (and copied) to the end of the file.
    const uint32_t dataStart = offset + kPageHeaderSize;
    const uint32_t end = NextListedPage(pageTable, offset, fileSize);
    const uint32_t available = end > dataStart ? end - dataStart : 0;
    const uint32_t length = std::min(GetLe32(&pageHeader[kDataLengthAt]), available);
    xResolution = kFaxXResolution;
    switch (pageHeader[kResolutionAt]) {
        case 0: yResolution = 100; break;
        case 1: yResolution = 200; break;
        default: yResolution = 400; break;
    }
    return ReadData(dataStart, length) ? 0 : -2;
}

int WinFaxReader::DecodeData(BilevelPage& page) const {
    FaxDecoder decoder;
    decoder.cancel = cancel;
    const int32_t size = DecoderSize(dataLength);
    if (IsGroup4()) {
        decoder.InitG4(data.data(), size, kLsbFirst, kG4NoOptions, kWhiteIsOne, 3);
        decoder.SetDimensions(Width(), Height());
        return decoder.DecodeG4Page(page);
    }
    decoder.Init(data.data(), size, kLsbFirst, kCodingG3OneD, kWhiteIsOne);
    decoder.SetDimensions(Width(), Height());
    return decoder.DecodePage(page);
}

void WinFaxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || ReadPageData(index) != 0) return;
    DecodeData(page);
    page.resolutionUnit = 2;
    page.xResolution = xResolution;
    page.yResolution = yResolution;
}

uint32_t WinFaxReader::TiffHeight() const {
    if (GetLe16(&pageHeader[kHeightAt]) != 0) return static_cast<uint32_t>(Height());
    // No height stated: 3432 is only a limit, and a TIFF length past the
    // rows the data holds is a damaged page to every TIFF reader, so the
    // page gets the rows that decode.
    BilevelPage scratch;
    DecodeData(scratch);
    return static_cast<uint32_t>(scratch.height > 0 ? scratch.height : Height());
}

void WinFaxReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (int i = 0; i < pageCount; ++i) {
        // A page whose data cannot be read has nothing to copy.
        if (ReadPageData(i) != 0) continue;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(IsGroup4() ? kCodingG4 : kCodingG3OneD, 0);
        writer->SetFillOrder(kLsbFirst);
        writer->SetSize(static_cast<uint32_t>(Width()), TiffHeight());
        writer->SetPageNumber(static_cast<uint16_t>(i), pageCount);
        writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, xResolution, yResolution, 2));
    }
}

}  // namespace quillon
