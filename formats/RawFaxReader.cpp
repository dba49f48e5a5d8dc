#include "formats/RawFaxReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/FaxDecoder.h"
#include "codec/FileHandle.h"
#include "codec/RawStream.h"

namespace quillon {

namespace {

bool ReadIndexHeader(FileHandle& file, SegmentIndexHeader& header) {
    std::array<uint8_t, kSegmentIndexHeaderSize> bytes{};
    if (!file.ReadAt(0, bytes.data(), bytes.size())) return false;
    header = SegmentIndexHeader::FromBytes(bytes.data());
    return true;
}

bool ReadRecord(FileHandle& file, SegmentRecord& record) {
    std::array<uint8_t, kSegmentRecordSize> bytes{};
    if (!file.ReadExact(bytes.data(), bytes.size())) return false;
    record = SegmentRecord::FromBytes(bytes.data());
    return true;
}

// The resolution a slice of L rows stands for, when L is an A4 length.
uint16_t ResolutionForLines(uint32_t lines, uint16_t otherwise) {
    switch (lines) {
        case 1144: return 100;
        case 2288: return 200;
        case 3432: return 300;
        case 4576: return 400;
        default: return otherwise;
    }
}

}  // namespace

uint32_t RawLinesPerPage(uint8_t paperSize, uint16_t y) {
    struct Row {
        uint8_t paper;
        uint32_t lines[4];
    };
    static constexpr Row kTable[] = {{kPaperA4, {1144, 2288, 3432, 4576}},
                                     {kPaperB4, {1363, 2726, 4089, 5452}},
                                     {kPaperA3, {1617, 3234, 4851, 6468}}};
    const int column = y <= 100 ? 0 : y <= 200 ? 1 : y <= 300 ? 2 : 3;
    for (const Row& row : kTable) {
        if (row.paper == paperSize) return row.lines[column];
    }
    return 1144;
}

int RawFaxReader::ReadWholeFile() {
    // The decoder addresses its data with 32-bit signed positions.
    if (fileSize == 0 || fileSize > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        CloseFile();
        return -1;
    }
    if (!ReadData(0, fileSize)) {
        CloseFile();
        return -1;
    }
    return 0;
}

int RawFaxReader::Detect(uint8_t bitOrder, uint8_t nonStandard) {
    if (ReadWholeFile() != 0) return -1;
    const auto size = static_cast<int32_t>(dataLength);
    FaxDecoder g3;
    g3.Init(data.data(), size, kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    FaxDecoder g4;
    g4.InitG4(data.data(), size, kMsbFirst, 0, kWhiteIsOne, 3);
    g4.SetNoFlags(rawFaxFile);
    auto tryG3 = [&](uint8_t order) {
        return DecodeRawG3(g3, pageFilePath, segmentFilePath, threshold, order, nonStandard, minWidth);
    };
    auto tryG4 = [&](uint8_t order) {
        return DecodeRawG4(g4, pageFilePath, segmentFilePath, threshold, flagNum, order, nonStandard, minWidth);
    };
    int result = -1;
    if (bitOrder != kBitOrderAuto) {
        if ((result = tryG3(bitOrder)) >= 0) return result;
        return tryG4(bitOrder);
    }
    for (uint8_t order : {kLsbFirst, kMsbFirst}) {
        if ((result = tryG3(order)) >= 0) return result;
    }
    for (uint8_t order : {kLsbFirst, kMsbFirst}) {
        if ((result = tryG4(order)) >= 0) return result;
    }
    return result;
}

int RawFaxReader::ReadPageHeader(const std::string& path, BilevelPage& page) {
    FileHandle pages;
    if (!pages.Open(path, "rb")) return -1;
    FreePagePixels(page);
    PageRecordBytes record{};
    if (!pages.ReadExact(record.data(), record.size())) return -1;
    ReadPageRecord(record.data(), page);
    totalRows = static_cast<uint32_t>(std::max(page.height, 0));
    return 0;
}

uint32_t RawFaxReader::SetLinesPerPage(uint8_t paperSize, uint16_t yResolution) {
    linesPerPage = RawLinesPerPage(paperSize, yResolution);
    return linesPerPage;
}

uint16_t RawFaxReader::CountPages() {
    if (totalRows == 0) {
        BilevelPage scratch;
        if (ReadPageHeader(pageFilePath, scratch) != 0) return 0;
    }
    if (linesPerPage == 0) return 0;
    const uint32_t pages = totalRows / linesPerPage + (totalRows % linesPerPage != 0 ? 1 : 0);
    return static_cast<uint16_t>(std::min<uint32_t>(pages, std::numeric_limits<uint16_t>::max()));
}

void RawFaxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || index < 0 || linesPerPage == 0) return;
    const uint32_t lines = linesPerPage;
    const uint16_t x = page.xResolution;
    FileHandle rowsFile;
    if (!rowsFile.Open(pageFilePath, "rb")) return;
    FreePagePixels(page);
    PageRecordBytes record{};
    if (!rowsFile.ReadExact(record.data(), record.size())) {
        page.height = 0;
        return;
    }
    ReadPageRecord(record.data(), page);
    // Our own file, but check it as if it came from outside.
    const int64_t first = int64_t{index} * lines;
    const int64_t rows = std::min<int64_t>(lines, int64_t{page.height} - first);
    if (rows <= 0 || page.stride != (page.width + 7) / 8 ||
        !IsAcceptablePageSize(page.width, static_cast<int32_t>(lines))) {
        page.height = 0;
        return;
    }
    page.height = static_cast<int32_t>(rows);
    page.xResolution = x >= 200 ? x : 200;
    page.yResolution = ResolutionForLines(lines, page.yResolution);
    const size_t bytes = size_t{lines} * static_cast<size_t>(page.stride);
    page.pixels = PixelBuffer::Allocate(bytes);
    if (!page.pixels) {
        page.height = 0;
        return;
    }
    std::memset(page.pixels.data(), 0xFF, bytes);
    if (rowsFile.Seek(static_cast<int64_t>(kPageRecordSize) + first * page.stride)) {
        rowsFile.Read(page.pixels.data(), bytes);
    }
}

int RawFaxReader::GroupSegments(uint32_t lines) {
    FileHandle index;
    if (!index.Open(segmentFilePath, "r+b")) return 0;
    SegmentIndexHeader header;
    if (!ReadIndexHeader(index, header) || header.recordCount == 0) return 0;
    const uint32_t limit = std::max(lines, header.longestSegment);
    header.pageTable.fill(0);
    int pages = 0;
    uint64_t pageLines = 0;
    uint32_t pageSegments = 0;
    auto closePage = [&] {
        if (pages < kSegmentPageTableSize) header.pageTable[static_cast<size_t>(pages)] = pageSegments;
        ++pages;
        pageLines = 0;
        pageSegments = 0;
    };
    index.Seek(kSegmentIndexHeaderSize);
    SegmentRecord record;
    for (uint32_t i = 0; i < header.recordCount && ReadRecord(index, record); ++i) {
        if (pageSegments > 0 && pageLines + record.lines > limit) closePage();
        pageLines += record.lines;
        ++pageSegments;
    }
    if (pageSegments > 0) closePage();
    if (pages > kSegmentPageTableSize) pageTable.MarkOverflowed();
    const auto bytes = header.Bytes();
    index.Seek(0);
    index.Write(bytes.data(), bytes.size());
    return pages;
}

RawPageBits RawFaxReader::ReadPageBits(int page, std::vector<uint8_t>& output) {
    RawPageBits bits;
    FileHandle index;
    SegmentIndexHeader header;
    if (page < 0 || page >= kSegmentPageTableSize || !index.Open(segmentFilePath, "rb") ||
        !ReadIndexHeader(index, header)) {
        return bits;
    }
    uint64_t first = 0;
    for (int k = 0; k < page; ++k) first += header.pageTable[static_cast<size_t>(k)];
    const uint32_t count = header.pageTable[static_cast<size_t>(page)];
    if (header.recordCount == 0 || count == 0 || first >= header.recordCount) return bits;
    if (!index.Seek(static_cast<int64_t>(kSegmentIndexHeaderSize + kSegmentRecordSize * first))) return bits;
    const bool msbFirst = header.bitOrder == kMsbFirst;
    for (uint32_t i = 0; i < count && first + i < header.recordCount; ++i) {
        SegmentRecord r;
        if (!ReadRecord(index, r)) break;
        // A segment may end with the data: its end mark is then the first
        // bit past the last byte, and there is no byte there to cut.
        const bool endsWithData = r.last == dataLength && r.lastBit == 0;
        if (r.start > r.last || (r.last >= dataLength && !endsWithData) || r.startBit > 7 || r.lastBit > 7) continue;
        if (endsWithData && r.start == r.last) continue;
        const size_t at = output.size();
        output.insert(output.end(), data.begin() + r.start, data.begin() + r.last + (endsWithData ? 0 : 1));
        // The bits before the segment's first one and from the end mark on
        // become zero fill. Reading order is the stored order with bit
        // order 1 and the reverse with bit order 2.
        const uint8_t keepFromStart = msbFirst ? static_cast<uint8_t>(0xFF >> r.startBit)
                                               : static_cast<uint8_t>(0xFF << r.startBit);
        const uint8_t keepToLast = msbFirst ? static_cast<uint8_t>(r.lastBit == 0 ? 0 : 0xFF << (8 - r.lastBit))
                                            : static_cast<uint8_t>((1u << r.lastBit) - 1);
        output[at] &= keepFromStart;
        if (!endsWithData) output.back() &= keepToLast;
        bits.length += static_cast<uint32_t>(output.size() - at);
        bits.lines += r.lines;
    }
    return bits;
}

void RawFaxReader::WriteTiff(TiffOutput& output, const BilevelPage& page) {
    if (dataLength == 0) return;
    const int pages = GroupSegments(linesPerPage);
    std::vector<uint8_t> buffer;
    for (int k = 0; k < pages && k < kSegmentPageTableSize; ++k) {
        TiffWriter* writer = output.BeginPage(k);
        if (writer == nullptr) return;
        buffer.clear();
        const RawPageBits bits = ReadPageBits(k, buffer);
        writer->SetCoding(page.coding, 0);
        writer->SetFillOrder(page.bitOrder);
        writer->SetPageNumber(static_cast<uint16_t>(k), static_cast<uint16_t>(pages));
        writer->SetSize(static_cast<uint32_t>(page.width), bits.lines);
        writer->WriteDirectory(writer->AppendPage(buffer.data(), bits.length, page.xResolution, page.yResolution, 2));
    }
}

}  // namespace quillon
