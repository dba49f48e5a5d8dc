#include "formats/QuickLinkReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"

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
    cache_.Clear();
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

// Why page `index` has no data to read; empty when it has.
std::string QuickLinkReader::DataProblem(int index) const {
    const uint32_t start = PageOffset(index);
    if (start == 0) return "without data: its entry in the page table is 0";
    if (start >= fileSize) {
        return "without data: it starts at byte " + std::to_string(start) + ", past the end of the file (" +
               std::to_string(fileSize) + " bytes)";
    }
    return {};
}

std::string QuickLinkReader::LoadDetected(int index, BilevelPage& page) {
    if (index < 0 || index >= kMaxPages) return "not listed in the page table";
    if (std::string why = DataProblem(index); !why.empty()) return why;
    const uint32_t start = PageOffset(index);
    PageCacheKey key;
    key.offset = start;
    key.length = PageEnd(start) - start;
    key.heightLimit = HeightLimit(index);
    key.threshold = threshold;
    key.flagNum = flagNum;
    return LoadThroughCache(cache_, key, PageDataOf(*this, index), page);
}

void QuickLinkReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    ResetPage(page);
    const std::string why = LoadDetected(index, page);
    NotePageProblem(index, why);
    if (!why.empty()) return;
    page.resolutionUnit = 2;
    page.xResolution = kFaxXResolution;
    page.yResolution = YResolution();
}

// Only detection tells the coding, bit order and width a TIFF page needs;
// a page it cannot place is left out (and noted) rather than written under
// another page's description. Entries that name the same data are
// detected once (the page cache).
void QuickLinkReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (int i = 0; i < pageCount && i < kMaxPages; ++i) {
        BilevelPage placed;
        LoadPage(i, placed);
        if (placed.width <= 0 || placed.height <= 0 || ReadPageData(i) != 0) continue;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(placed.coding, 0);
        writer->SetFillOrder(placed.bitOrder);
        writer->SetSize(static_cast<uint32_t>(placed.width), static_cast<uint32_t>(placed.height));
        writer->SetPageNumber(static_cast<uint16_t>(i), pageCount);
        writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, kFaxXResolution, YResolution(), 2));
    }
}

}  // namespace quillon
