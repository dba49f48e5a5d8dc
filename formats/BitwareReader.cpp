#include "formats/BitwareReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/Limits.h"
#include "container/LimitTexts.h"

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
        case 0: return 100;
        case 1: return 200;
        default: return 400;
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
    cache_.Clear();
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

// Why page `index`'s record gives nothing to decode; empty when it does.
std::string BitwareReader::RecordProblem(int index) const {
    if (index < 0 || index >= kBitwareMaxPages || index >= HeaderPageCount()) return "not listed in the header";
    const PageRecord record = Record(index);
    if (record.dataOffset == 0) return "without data: its record's data offset is 0";
    if (record.dataOffset > fileSize || record.dataLength > fileSize - record.dataOffset) {
        return "without data: its record's " + std::to_string(record.dataLength) + " bytes at byte " +
               std::to_string(record.dataOffset) + " run past the end of the file (" + std::to_string(fileSize) +
               " bytes)";
    }
    if (record.width == 0 || record.height == 0) {
        return "without a size: its record gives " + std::to_string(record.width) + " x " +
               std::to_string(record.height) + " pixels";
    }
    // Detection reads the whole page; no use when the decode is refused.
    if (!IsAcceptablePageSize(record.width, record.height)) return PageSizeProblem(record.width, record.height);
    return {};
}

// Group 3 is tried first, then Group 4; the page is decoded at the size
// its record gives, the detected width only tells that the coding fits.
// Records that name the same data are detected and decoded once (the
// page cache).
std::string BitwareReader::LoadDetected(int index, BilevelPage& page) {
    if (std::string why = RecordProblem(index); !why.empty()) return why;
    const PageRecord record = Record(index);
    PageCacheKey key;
    key.offset = record.dataOffset;
    key.length = record.dataLength;
    key.width = record.width;
    key.heightLimit = record.height;
    key.threshold = threshold;
    key.flagNum = flagNum;
    return LoadThroughCache(cache_, key, PageDataOf(*this, index), page);
}

void BitwareReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    ResetPage(page);
    const std::string why = LoadDetected(index, page);
    NotePageProblem(index, why);
    if (!why.empty()) return;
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
