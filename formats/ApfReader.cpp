#include "formats/ApfReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"
#include "formats/DcxReader.h"

namespace quillon {

namespace {

struct PageHeader {
    uint32_t dataLength = 0;
    uint8_t flags = 0;
};

bool ReadPageHeader(FileHandle& file, uint32_t offset, PageHeader& header) {
    std::array<uint8_t, kApfPageHeaderSize> bytes{};
    if (!file.ReadAt(offset, bytes.data(), bytes.size())) return false;
    header.dataLength = GetLe32(bytes.data());
    header.flags = bytes[4];
    return true;
}

}  // namespace

int ApfReader::CheckSignature() {
    pageTable.Clear();
    if (!IsOpen()) return -1;
    if (!file.ReadAt(0, fileHeader.data(), fileHeader.size())) {
        CloseFile();
        return -2;
    }
    if (std::memcmp(fileHeader.data(), "APF10", 5) != 0) {
        CloseFile();
        return -3;
    }
    return 0;
}

// Each page starts right after the one before it, so the chain only runs
// forward and ends where a page header cannot be read or the next page
// would start at or past the end of the file.
uint16_t ApfReader::CountPages() {
    pageTable.Clear();
    if (!IsOpen()) return 0;
    const auto declared = static_cast<int16_t>(GetLe16(fileHeader.data() + 32));
    uint32_t offset = GetLe32(fileHeader.data() + 34);
    if (offset < fileSize) pageTable.Add(offset);
    for (int k = 1; k < declared && pageTable.count() == k; ++k) {
        PageHeader header;
        if (!ReadPageHeader(file, offset, header)) break;
        const uint64_t next = uint64_t{offset} + kApfPageHeaderSize + header.dataLength;
        if (next >= fileSize) break;
        offset = static_cast<uint32_t>(next);
        if (pageTable.Add(offset) != 0) break;
    }
    if (pageTable.count() == 0) CloseFile();
    return pageTable.count();
}

int ApfReader::ReadPageData(int index) {
    data.clear();
    dataLength = 0;
    if (index < 0 || index >= pageTable.count()) return -1;
    const uint32_t offset = pageTable.Entry(index);
    PageHeader header;
    if (!ReadPageHeader(file, offset, header)) return -2;
    fine = (header.flags & kApfFine) != 0 ? 1 : 0;
    wide = (header.flags & kApfWide) != 0 ? 1 : 0;
    prefixed = (header.flags & kApfPrefixed) != 0 ? 1 : 0;
    // A page cut short by the end of the file keeps the lines it has; the
    // decoder counts its bytes in 32-bit signed numbers.
    const uint32_t start = offset + kApfPageHeaderSize;
    const uint32_t available = std::min<uint32_t>(fileSize - start, std::numeric_limits<int32_t>::max());
    ReadData(start, std::min(header.dataLength, available));
    return 0;
}

void ApfReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || index < 0 || index >= pageTable.count()) return;
    if (ReadPageData(index) != 0) {
        FreePagePixels(page);
        page.height = 0;
        return;
    }
    FaxDecoder decoder;
    decoder.cancel = cancel;
    decoder.Init(data.data(), static_cast<int32_t>(dataLength), kLsbFirst, kCodingG3OneD, kWhiteIsOne);
    decoder.SetDimensions(wide != 0 ? 2048 : 1728, kApfHeightLimit);
    decoder.DecodeG3LinePrefixed(page, prefixed != 0);
    page.resolutionUnit = 2;
    page.xResolution = 200;
    page.yResolution = fine != 0 ? 200 : 100;
}

void ApfReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (uint16_t i = 0; i < pageCount; ++i) {
        BilevelPage scratch;
        LoadPage(i, scratch);
        // A page with no rows has nothing to write.
        if (!DecodedPageHasRows(scratch)) continue;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        WriteDecodedTiffPage(*writer, scratch, i, pageCount);
    }
}

}  // namespace quillon
