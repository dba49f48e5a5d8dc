#include "formats/RawFaxReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/FaxDecoder.h"
#include "codec/FaxEncoder.h"
#include "container/FileHandle.h"
#include "formats/RawScratchFiles.h"

namespace quillon {

namespace {

constexpr uint16_t kCompressionG3 = 3;
constexpr uint16_t kCompressionG4 = 4;
constexpr uint32_t kT4TwoDimensional = 1;
constexpr uint32_t kT4FillBeforeEol = 4;
// The most viewer pages the 16-bit page count can name.
constexpr size_t kMostViewerPages = std::numeric_limits<uint16_t>::max();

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

// Every record of the index, at most as many as its header says and the
// file holds. An index that cannot be read has none.
bool ReadIndex(const std::string& path, SegmentIndexHeader& header, std::vector<SegmentRecord>& records) {
    FileHandle file;
    records.clear();
    if (!file.Open(path, "rb") || !ReadIndexHeader(file, header)) return false;
    const int64_t room =
        (file.Size() - static_cast<int64_t>(kSegmentIndexHeaderSize)) / static_cast<int64_t>(kSegmentRecordSize);
    const uint32_t count = static_cast<uint32_t>(std::clamp<int64_t>(room, 0, header.recordCount));
    records.reserve(count);
    SegmentRecord record;
    for (uint32_t i = 0; i < count && ReadRecord(file, record); ++i) records.push_back(record);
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

// A stretch of the rows that no seam divides, and the segments it spans.
struct Stretch {
    uint32_t firstRow = 0;
    uint32_t rows = 0;
    uint32_t firstSegment = 0;
    uint32_t segments = 0;
};

// Cuts `stretch` into pages; `ends` holds the row after each segment.
void AddPages(const Stretch& stretch, const std::vector<uint32_t>& ends, const std::vector<SegmentRecord>& records,
              uint32_t linesPerPage, std::vector<RawPage>& pages) {
    uint32_t row = stretch.firstRow;
    uint32_t segment = stretch.firstSegment;
    for (uint32_t length : SplitStretch(stretch.rows, linesPerPage)) {
        if (pages.size() >= kMostViewerPages) {
            pages.back().rows += length;
            row += length;
            continue;
        }
        RawPage page;
        page.firstRow = row;
        page.rows = length;
        while (ends[segment] <= row) ++segment;
        page.firstSegment = segment;
        const uint32_t segmentStart = ends[segment] - records[segment].lines;
        const bool startsWhole = segmentStart == row;
        page.standsAlone = startsWhole && (records[segment].flags & kSegmentStandsAlone) != 0;
        page.startsOnAByte = startsWhole && records[segment].startBit == 0;
        uint32_t last = segment;
        while (ends[last] < row + length) ++last;
        page.segments = last - segment + 1;
        page.wholeSegments = startsWhole && ends[last] == row + length;
        for (uint32_t i = segment; i <= last; ++i) page.damaged |= (records[i].flags & kSegmentDamaged) != 0;
        pages.push_back(page);
        row += length;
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

std::vector<uint32_t> SplitStretch(uint32_t rows, uint32_t linesPerPage) {
    std::vector<uint32_t> lengths;
    if (rows == 0) return lengths;
    if (linesPerPage == 0) return {rows};
    const uint64_t longest = uint64_t{linesPerPage} * 103 / 100;
    const uint64_t pages = (rows + longest - 1) / longest;
    if (pages > 1 && rows / pages >= linesPerPage) {
        // Equal pages; the first rows % pages of them one row longer.
        for (uint64_t i = 0; i < pages; ++i) {
            lengths.push_back(static_cast<uint32_t>(rows / pages + (i < rows % pages ? 1 : 0)));
        }
        return lengths;
    }
    if (rows <= longest) return {rows};
    for (uint32_t left = rows; left > 0;) {
        const uint32_t length = std::min(left, linesPerPage);
        lengths.push_back(length);
        left -= length;
    }
    return lengths;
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
    pages_.clear();
    guess = {};
    if (ReadWholeFile() != 0) return -1;
    RawStreamSettings settings;
    settings.threshold = threshold;
    settings.flagNum = flagNum;
    settings.bitOrder = bitOrder;
    settings.nonStandard = nonStandard;
    settings.minWidth = minWidth;
    settings.noFlags = rawFaxFile;
    return DecodeRawStreamToFiles(data.data(), static_cast<int32_t>(dataLength), pageFilePath, segmentFilePath,
                                  settings, &guess, &drops_);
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

// Pages end where a segment starts a page, and stretches between such
// seams are cut by length. Without a usable index (or one that does not
// account for every row) the rows are cut by length alone.
void RawFaxReader::BuildPages() {
    pages_.clear();
    if (totalRows == 0) {
        BilevelPage scratch;
        ReadPageHeader(pageFilePath, scratch);
    }
    SegmentIndexHeader header;
    std::vector<SegmentRecord> records;
    const bool indexed = ReadIndex(segmentFilePath, header, records);
    indexFlags_ = indexed ? header.flags : 0;
    std::vector<uint32_t> ends;
    uint64_t sum = 0;
    for (const SegmentRecord& r : records) {
        sum += r.lines;
        ends.push_back(static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX)));
    }
    if (totalRows == 0) totalRows = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
    if (records.empty() || sum != totalRows) {
        uint32_t row = 0;
        for (uint32_t length : SplitStretch(totalRows, linesPerPage)) {
            if (pages_.size() >= kMostViewerPages) break;
            pages_.push_back({row, length, 0, 0, false, false, false, false});
            row += length;
        }
        return;
    }
    Stretch stretch;
    for (uint32_t i = 0; i < records.size(); ++i) {
        if ((records[i].flags & kSegmentStartsPage) != 0 && stretch.rows > 0) {
            AddPages(stretch, ends, records, linesPerPage, pages_);
            stretch = {ends[i - 1], 0, i, 0};
        }
        stretch.rows += records[i].lines;
        ++stretch.segments;
    }
    AddPages(stretch, ends, records, linesPerPage, pages_);
}

uint16_t RawFaxReader::CountPages() {
    if (totalRows == 0) {
        BilevelPage scratch;
        if (ReadPageHeader(pageFilePath, scratch) != 0) return 0;
    }
    if (linesPerPage == 0) return 0;
    BuildPages();
    return static_cast<uint16_t>(pages_.size());
}

void RawFaxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || index < 0 || linesPerPage == 0) return;
    if (pages_.empty()) BuildPages();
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
    if (static_cast<size_t>(index) >= pages_.size() || page.stride != (page.width + 7) / 8) {
        page.height = 0;
        return;
    }
    const RawPage& slice = pages_[static_cast<size_t>(index)];
    const int64_t end = int64_t{slice.firstRow} + slice.rows;
    if (slice.rows == 0 || end > page.height || !IsAcceptablePageSize(page.width, static_cast<int32_t>(slice.rows))) {
        page.height = 0;
        return;
    }
    page.height = static_cast<int32_t>(slice.rows);
    page.xResolution = x >= 200 ? x : 200;
    page.yResolution = ResolutionForLines(linesPerPage, page.yResolution);
    // Room for a whole page length at least, white past the rows read.
    const size_t rows = std::max(slice.rows, linesPerPage);
    const size_t bytes = rows * static_cast<size_t>(page.stride);
    page.pixels = PixelBuffer::Allocate(bytes);
    if (!page.pixels) {
        page.height = 0;
        return;
    }
    std::memset(page.pixels.data(), 0xFF, bytes);
    if (rowsFile.Seek(static_cast<int64_t>(kPageRecordSize) + int64_t{slice.firstRow} * page.stride)) {
        rowsFile.Read(page.pixels.data(), size_t{slice.rows} * static_cast<size_t>(page.stride));
    }
    page.damage = DamageOf(slice);
}

// The drops before a page's rows and among them are its own; those after
// the last row of the stream belong to the last page.
PageDamage RawFaxReader::DamageOf(const RawPage& slice) const {
    PageDamage damage;
    const uint64_t end = uint64_t{slice.firstRow} + slice.rows;
    const bool last = !pages_.empty() && &slice == &pages_.back();
    const auto from = std::lower_bound(drops_.begin(), drops_.end(), slice.firstRow,
                                       [](const RawDrop& drop, uint32_t row) { return drop.row < row; });
    for (auto drop = from; drop != drops_.end() && (drop->row < end || (last && drop->row == end)); ++drop) {
        damage.Good();
        const auto count = static_cast<int32_t>(std::min<uint32_t>(drop->lines, INT32_MAX));
        damage.Drop(static_cast<int32_t>(drop->row - slice.firstRow), count);
    }
    damage.Good();
    return damage;
}

int RawFaxReader::GroupSegments(uint32_t lines) {
    FileHandle index;
    SegmentIndexHeader header;
    if (!index.Open(segmentFilePath, "r+b") || !ReadIndexHeader(index, header) || header.recordCount == 0) return 0;
    index.Close();
    const uint32_t kept = linesPerPage;
    linesPerPage = lines;
    BuildPages();
    linesPerPage = kept;
    header.pageTable.fill(0);
    for (size_t k = 0; k < pages_.size() && k < header.pageTable.size(); ++k) header.pageTable[k] = pages_[k].segments;
    if (pages_.size() > header.pageTable.size()) pageTable.MarkOverflowed();
    if (index.Open(segmentFilePath, "r+b")) {
        const auto bytes = header.Bytes();
        index.Write(bytes.data(), bytes.size());
    }
    return static_cast<int>(pages_.size());
}

RawPageBits RawFaxReader::ReadPageBits(int page, std::vector<uint8_t>& output) {
    RawPageBits bits;
    SegmentIndexHeader header;
    std::vector<SegmentRecord> records;
    if (page < 0 || static_cast<size_t>(page) >= pages_.size() || !ReadIndex(segmentFilePath, header, records)) {
        return bits;
    }
    const RawPage& p = pages_[static_cast<size_t>(page)];
    const bool msbFirst = header.bitOrder == kMsbFirst;
    for (uint32_t i = p.firstSegment; i < p.firstSegment + p.segments && i < records.size(); ++i) {
        const SegmentRecord& r = records[i];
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
        const uint8_t keepFromStart =
            msbFirst ? static_cast<uint8_t>(0xFF >> r.startBit) : static_cast<uint8_t>(0xFF << r.startBit);
        const uint8_t keepToLast = msbFirst ? static_cast<uint8_t>(r.lastBit == 0 ? 0 : 0xFF << (8 - r.lastBit))
                                            : static_cast<uint8_t>((1u << r.lastBit) - 1);
        output[at] &= keepFromStart;
        if (!endsWithData) output.back() &= keepToLast;
        bits.length += static_cast<uint32_t>(output.size() - at);
        bits.lines += r.lines;
    }
    return bits;
}

// Coded bits decode into exactly the page's rows when the page is whole
// segments and its first line stands alone: Group 3 1D lines always do,
// and segments of a 2D page join up, as only empty lines or damage lie
// between them and after damage a segment starts at a 1D line. A Group 4
// segment after damage was read against a white line, which a copy joined
// to the segment before would not be: Group 4 copies one segment only, and
// one that starts on a byte, as the bits cut away before it become zeros,
// which Group 4 reads as codes (Group 3 as fill before an EOL).
bool RawFaxReader::CopyIsSound(const RawPage& p, uint8_t coding) const {
    if (!p.wholeSegments || !p.standsAlone || p.damaged || p.segments == 0) return false;
    return coding != kCodingG4 || (p.segments == 1 && p.startsOnAByte);
}

bool RawFaxReader::AppendCopiedPage(TiffWriter& writer, int index, const BilevelPage& page) {
    std::vector<uint8_t> buffer;
    const RawPageBits bits = ReadPageBits(index, buffer);
    if (bits.lines != pages_[static_cast<size_t>(index)].rows) return false;
    const bool aligned = (indexFlags_ & kIndexEolsAligned) != 0;
    if (page.coding == kCodingG4) {
        writer.SetSourceCompression(kCompressionG4, 0, 0);
    } else {
        const uint32_t options =
            (page.coding == kCodingG3TwoD ? kT4TwoDimensional : 0) | (aligned ? kT4FillBeforeEol : 0);
        writer.SetSourceCompression(kCompressionG3, options, 0);
    }
    writer.SetFillOrder(page.bitOrder == kLsbFirst ? 2 : 1);
    writer.SetSize(static_cast<uint32_t>(page.width), bits.lines);
    writer.WriteDirectory(writer.AppendPage(buffer.data(), bits.length, page.xResolution, page.yResolution, 2));
    return true;
}

bool RawFaxReader::AppendEncodedPage(TiffWriter& writer, int index, const BilevelPage& page) {
    BilevelPage rows;
    rows.xResolution = page.xResolution;
    LoadPage(index, rows);
    if (rows.height <= 0) return false;
    EncodeOptions options;
    options.coding = page.coding;
    options.k = page.yResolution > 150 ? 4 : 2;
    std::vector<uint8_t> coded;
    if (EncodePage(rows, options, 0, coded) != kEncodeOk || coded.size() > UINT32_MAX / 2) return false;
    if (page.coding == kCodingG4) {
        writer.SetSourceCompression(kCompressionG4, 0, 0);
    } else {
        writer.SetSourceCompression(kCompressionG3, page.coding == kCodingG3TwoD ? kT4TwoDimensional : 0, 0);
    }
    writer.SetFillOrder(1);
    writer.SetSize(static_cast<uint32_t>(rows.width), static_cast<uint32_t>(rows.height));
    writer.WriteDirectory(
        writer.AppendPage(coded.data(), static_cast<uint32_t>(coded.size()), page.xResolution, page.yResolution, 2));
    return true;
}

void RawFaxReader::WriteTiff(TiffOutput& output, const BilevelPage& page) {
    if (dataLength == 0 || linesPerPage == 0) return;
    BuildPages();
    const int pages = static_cast<int>(std::min<size_t>(pages_.size(), kSegmentPageTableSize));
    if (pages_.size() > kSegmentPageTableSize) pageTable.MarkOverflowed();
    for (int k = 0; k < pages; ++k) {
        TiffWriter* writer = output.BeginPage(k);
        if (writer == nullptr) return;
        writer->SetPageNumber(static_cast<uint16_t>(k), static_cast<uint16_t>(pages));
        const RawPage& p = pages_[static_cast<size_t>(k)];
        const bool copied = CopyIsSound(p, page.coding) && AppendCopiedPage(*writer, k, page);
        if (!copied) AppendEncodedPage(*writer, k, page);
    }
}

}  // namespace quillon
