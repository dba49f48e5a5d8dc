#include "formats/DigiFaxReader.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "formats/DetectedPage.h"

namespace quillon {

namespace {

constexpr size_t kTextLength = kDigiFaxPageText.size();

// Sunday's shift for the byte just past a window: how far the window
// moves so that the byte lines up with its last place in the text, or past
// it when the text does not hold it.
constexpr std::array<uint8_t, 256> kShifts = [] {
    std::array<uint8_t, 256> shifts{};
    shifts.fill(static_cast<uint8_t>(kTextLength + 1));
    for (size_t j = 0; j < kTextLength; ++j) {
        shifts[static_cast<uint8_t>(kDigiFaxPageText[j])] = static_cast<uint8_t>(kTextLength - j);
    }
    return shifts;
}();

// The file is searched in blocks, so a file of any size costs one block
// of memory; neighbouring blocks overlap by the text's length less one.
constexpr size_t kSearchBlock = size_t{64} << 10;

constexpr uint32_t kPageWidth = 1728;
constexpr uint32_t kPageHeightLimit = 3288;

}  // namespace

size_t FindDigiFaxPageText(const uint8_t* text, size_t size, size_t from, uint64_t* compared) {
    size_t at = from;
    while (at <= size && size - at >= kTextLength) {
        size_t j = 0;
        while (j < kTextLength && text[at + j] == static_cast<uint8_t>(kDigiFaxPageText[j])) ++j;
        if (compared != nullptr) *compared += std::min(j + 1, kTextLength);
        if (j == kTextLength) return at;
        if (size - at == kTextLength) break;
        at += kShifts[text[at + kTextLength]];
    }
    return size;
}

int DigiFaxReader::CheckSignature() {
    if (!IsOpen()) return -1;
    if (!file.ReadAt(0, pageHeader.data(), pageHeader.size())) {
        CloseFile();
        return -2;
    }
    if (pageHeader[0] != 0 || !std::equal(kDigiFaxPageText.begin(), kDigiFaxPageText.end(), pageHeader.begin() + 1)) {
        CloseFile();
        return -3;
    }
    return 0;
}

// Every occurrence at s from offset 2 on starts a page at s - 1 (the one at
// 1 belongs to the first page). false when no block can be had.
bool DigiFaxReader::FindPages() {
    std::vector<uint8_t> block;
    try {
        block.resize(kSearchBlock);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint64_t start = 2;
    while (start + kTextLength <= totalSize) {
        const auto length = static_cast<size_t>(std::min<uint64_t>(kSearchBlock, totalSize - start));
        if (!file.ReadAt(static_cast<int64_t>(start), block.data(), length)) break;
        for (size_t s = FindDigiFaxPageText(block.data(), length, 0); s < length;
             s = FindDigiFaxPageText(block.data(), length, s + 1)) {
            if (pageTable.Add(static_cast<uint32_t>(start + s - 1)) != 0) return true;
        }
        if (start + length >= totalSize) break;
        // The windows that did not fit in this block start the next one.
        start += length - (kTextLength - 1);
    }
    return true;
}

uint16_t DigiFaxReader::CountPages() {
    pageTable.Clear();
    totalSize = fileSize;
    if (totalSize == 0) return 0;
    pageTable.Add(0);
    if (!FindPages()) {
        pageTable.Clear();
        CloseFile();
        return 0;
    }
    return pageTable.count();
}

int DigiFaxReader::ReadPageData(int index) {
    if (index < 0 || index >= pageTable.count()) return -1;
    const uint32_t p = pageTable.Entry(index);
    const uint32_t q = index + 1 < pageTable.count() ? pageTable.Entry(index + 1) : totalSize;
    if (q < p) return -1;
    if (!file.ReadAt(p, pageHeader.data(), pageHeader.size())) return -2;
    // A page text found inside this header starts a page there: this one
    // then has no room for data.
    if (q - p < kDigiFaxHeaderSize) return -1;
    const uint32_t length = q - p - static_cast<uint32_t>(kDigiFaxHeaderSize);
    // The decoder addresses its data with signed 32-bit positions.
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -2;
    return ReadData(p + static_cast<uint32_t>(kDigiFaxHeaderSize), length) ? 0 : -2;
}

// The coding and bit order come from detection; the page is always a
// standard A4 page, whatever width detection saw.
std::string DigiFaxReader::LoadDetected(int index, BilevelPage& page) {
    ResetPage(page);
    const int read = ReadPageData(index);
    if (read == -1) {
        return index < 0 || index >= pageTable.count() ? "not found in the file"
                                                       : "without data: the next page header starts inside its own";
    }
    if (read != 0) return "unreadable: its data cannot be read from the file";
    width = kPageWidth;
    heightLimit = kPageHeightLimit;
    DetectedPageRequest request;
    request.cancel = cancel;
    request.data = data.data();
    request.length = dataLength;
    request.threshold = threshold;
    request.flagNum = flagNum;
    request.groupFour = false;
    request.width = static_cast<int32_t>(width);
    request.heightLimit = static_cast<int32_t>(heightLimit);
    PagePlacement placement;
    return DecodeDetectedPage(request, placement, page);
}

void DigiFaxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    const std::string why = LoadDetected(index, page);
    NotePageProblem(index, why);
    if (!why.empty()) return;
    page.resolutionUnit = 2;
    page.xResolution = 200;
    page.yResolution = 200;
}

void DigiFaxReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    // A page that does not decode has no coding, size or rows to describe
    // it, so it is left out and the pages that do are numbered in order.
    struct Described {
        int index;
        uint8_t coding;
        uint8_t bitOrder;
        uint32_t height;
    };
    std::vector<Described> pages;
    try {
        pages.reserve(std::min<size_t>(pageCount, PageTable::kCapacity));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = 0; i < pageCount && i < PageTable::kCapacity; ++i) {
        BilevelPage scratch;
        LoadPage(i, scratch);
        if (scratch.width <= 0 || scratch.height <= 0) continue;
        pages.push_back({i, scratch.coding, scratch.bitOrder, static_cast<uint32_t>(scratch.height)});
    }
    for (size_t j = 0; j < pages.size(); ++j) {
        const Described& p = pages[j];
        if (ReadPageData(p.index) != 0) return;
        TiffWriter* writer = output.BeginPage(static_cast<int>(j));
        if (writer == nullptr) return;
        writer->SetCoding(p.coding, 0);
        writer->SetFillOrder(p.bitOrder);
        writer->SetSize(kPageWidth, p.height);
        writer->SetPageNumber(static_cast<uint16_t>(j), static_cast<uint16_t>(pages.size()));
        writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, 200, 200, 2));
    }
}

}  // namespace quillon
