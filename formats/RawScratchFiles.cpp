#include "formats/RawScratchFiles.h"

#include <algorithm>

#include "codec/ByteOrder.h"

namespace quillon {

std::array<uint8_t, kSegmentIndexHeaderSize> SegmentIndexHeader::Bytes() const {
    std::array<uint8_t, kSegmentIndexHeaderSize> b{};
    PutLe32(&b[0], recordCount);
    PutLe32(&b[4], rowCount);
    PutLe32(&b[8], width);
    b[12] = bitOrder;
    b[13] = coding;
    b[14] = paperSize;
    b[15] = flags;
    PutLe32(&b[16], longestSegment);
    PutLe16(&b[20], yResolution);
    for (int i = 0; i < kSegmentPageTableSize; ++i) PutLe32(&b[24 + 4 * static_cast<size_t>(i)], pageTable[i]);
    return b;
}

SegmentIndexHeader SegmentIndexHeader::FromBytes(const uint8_t* b) {
    SegmentIndexHeader h;
    h.recordCount = GetLe32(b);
    h.rowCount = GetLe32(b + 4);
    h.width = GetLe32(b + 8);
    h.bitOrder = b[12];
    h.coding = b[13];
    h.paperSize = b[14];
    h.flags = b[15];
    h.longestSegment = GetLe32(b + 16);
    h.yResolution = GetLe16(b + 20);
    for (int i = 0; i < kSegmentPageTableSize; ++i) h.pageTable[i] = GetLe32(b + 24 + 4 * static_cast<size_t>(i));
    return h;
}

std::array<uint8_t, kSegmentRecordSize> SegmentRecord::Bytes() const {
    std::array<uint8_t, kSegmentRecordSize> b{};
    PutLe32(&b[0], start);
    PutLe32(&b[4], last);
    PutLe32(&b[8], lines);
    b[12] = startBit;
    b[13] = lastBit;
    b[14] = flags;
    return b;
}

SegmentRecord SegmentRecord::FromBytes(const uint8_t* b) {
    SegmentRecord r;
    r.start = GetLe32(b);
    r.last = GetLe32(b + 4);
    r.lines = GetLe32(b + 8);
    r.startBit = b[12];
    r.lastBit = b[13];
    r.flags = b[14];
    return r;
}

SegmentRecord SegmentRecord::From(const RawSegment& s) {
    // The codec keeps positions within data of at most INT32_MAX bytes.
    auto byte = [](int64_t address) { return static_cast<uint32_t>(std::clamp<int64_t>(address / 8, 0, UINT32_MAX)); };
    auto bit = [](int64_t address) { return static_cast<uint8_t>(std::max<int64_t>(address, 0) % 8); };
    SegmentRecord r;
    r.start = byte(s.start);
    r.startBit = bit(s.start);
    r.last = byte(s.last);
    r.lastBit = bit(s.last);
    r.lines = s.lines;
    r.flags = static_cast<uint8_t>((s.startsPage ? kSegmentStartsPage : 0) | (s.standsAlone ? kSegmentStandsAlone : 0) |
                                   (s.damaged ? kSegmentDamaged : 0));
    return r;
}

bool RawScratchFiles::Create(const std::string& pagePath, const std::string& indexPath) {
    indexPath_ = indexPath;
    return pageFile_.Open(pagePath, "wb") && indexFile_.Open(indexPath, "wb");
}

bool RawScratchFiles::Begin(const BilevelPage& description, uint8_t coding) {
    if (!pageFile_.IsOpen() || !indexFile_.IsOpen() || description.width <= 0) return false;
    // Raw data can code a row in a few bytes: without a bound a hostile
    // stream could fill the disk.
    maxRows_ = kMaxPageFileBytes / ((description.width + 7) / 8);
    ReadPageRecord(WritePageRecord(description).data(), header_);
    index_ = {};
    index_.width = static_cast<uint32_t>(description.width);
    index_.bitOrder = description.bitOrder;
    index_.coding = coding;
    index_.paperSize = description.paperSize;
    return WritePageHeader() && WriteIndexHeader();
}

bool RawScratchFiles::Row(const uint8_t* row, size_t bytes) {
    if (rows_ >= maxRows_) return false;
    if (pageFile_.Write(row, bytes) != bytes) {
        maxRows_ = rows_;
        return false;
    }
    ++rows_;
    return true;
}

void RawScratchFiles::Segment(const RawSegment& segment) {
    const auto bytes = SegmentRecord::From(segment).Bytes();
    indexFile_.Write(bytes.data(), bytes.size());
    ++index_.recordCount;
}

void RawScratchFiles::Dropped(int64_t row, int64_t lines) {
    if (drops == nullptr || lines <= 0) return;
    const auto at = static_cast<uint32_t>(std::clamp<int64_t>(row, 0, UINT32_MAX));
    const auto count = static_cast<uint32_t>(std::min<int64_t>(lines, UINT32_MAX));
    // Drops with no row between them are one run. The list is no longer
    // than the rows written, which the PageFile's limit bounds.
    if (!drops->empty() && drops->back().row == at) {
        drops->back().lines = drops->back().lines > UINT32_MAX - count ? UINT32_MAX : drops->back().lines + count;
        return;
    }
    try {
        drops->push_back({at, count});
    } catch (const std::bad_alloc&) {
        drops = nullptr;
    }
}

void RawScratchFiles::Finish(const RawStreamEnd& end) {
    index_.rowCount = static_cast<uint32_t>(std::clamp<int64_t>(end.rows, 0, UINT32_MAX));
    index_.flags =
        static_cast<uint8_t>((end.eolsAligned ? kIndexEolsAligned : 0) | (end.lowConfidence ? kIndexLowConfidence : 0));
    WriteIndexHeader();
    indexFile_.Close();
    SetResolutionFromSegments(indexPath_, header_.yResolution);
    header_.height = static_cast<int32_t>(std::clamp<int64_t>(end.rows, 0, INT32_MAX));
    WritePageHeader();
    pageFile_.Close();
}

bool RawScratchFiles::WritePageHeader() {
    const PageRecordBytes bytes = WritePageRecord(header_);
    const int64_t end = pageFile_.Tell();
    const bool ok = pageFile_.Seek(0) && pageFile_.Write(bytes.data(), bytes.size()) == bytes.size();
    if (end > 0) pageFile_.Seek(end);
    return ok;
}

bool RawScratchFiles::WriteIndexHeader() {
    const auto bytes = index_.Bytes();
    const int64_t end = indexFile_.Tell();
    const bool ok = indexFile_.Seek(0) && indexFile_.Write(bytes.data(), bytes.size()) == bytes.size();
    if (end > 0) indexFile_.Seek(end);
    return ok;
}

int DecodeRawStreamToFiles(const uint8_t* data, int32_t size, const std::string& pagePath, const std::string& indexPath,
                           const RawStreamSettings& settings, CodingGuess* guess, std::vector<RawDrop>* drops) {
    RawScratchFiles files;
    if (!files.Create(pagePath, indexPath)) return -1;
    if (drops != nullptr) drops->clear();
    files.drops = drops;
    return DecodeRawStream(data, size, settings, files, guess);
}

int DecodeRawG3ToFiles(FaxDecoder& decoder, const std::string& pagePath, const std::string& indexPath,
                       uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    RawScratchFiles files;
    if (!files.Create(pagePath, indexPath)) return -1;
    return DecodeRawG3(decoder, files, threshold, bitOrder, nonStandard, minWidth);
}

int DecodeRawG4ToFiles(FaxDecoder& decoder, const std::string& pagePath, const std::string& indexPath,
                       uint16_t threshold, uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    RawScratchFiles files;
    if (!files.Create(pagePath, indexPath)) return -1;
    return DecodeRawG4(decoder, files, threshold, flagCount, bitOrder, nonStandard, minWidth);
}

uint16_t ResolutionForPageLength(uint8_t paperSize, uint32_t lines, uint16_t otherwise) {
    // Lines of the paper's length at 100, 200, 300 and 400 lines per inch (297
    // mm at 3.85 lines per mm for A4, and so on). A page up to 3 % longer
    // keeps the resolution: producers write A4 as 1146 or 2292 lines.
    struct Lengths {
        uint8_t paper;
        uint32_t at100, at200, at300, at400;
    };
    static constexpr Lengths kLengths[] = {
        {kPaperA4, 1144, 2288, 3432, 4576}, {kPaperB4, 1363, 2726, 4089, 5452}, {kPaperA3, 1617, 3234, 4851, 6468}};
    auto within = [lines](uint32_t nominal) { return uint64_t{lines} * 100 <= uint64_t{nominal} * 103; };
    // Too long for a page even at 400 lines per inch: pages whose seams
    // the stream does not show, so a whole number of pages at 200 lines
    // per inch or else at 100, if it is one (Ghostscript's raw streams of
    // several pages mark no seam at all; a number of pages at 300 is one
    // at 100 too).
    auto pagesOf = [lines](uint32_t nominal) {
        const uint64_t k = lines / nominal;
        return k >= 2 && uint64_t{lines} * 100 <= k * nominal * 103;
    };
    for (const Lengths& l : kLengths) {
        if (l.paper != paperSize) continue;
        if (within(l.at100)) return 100;
        if (within(l.at200)) return 200;
        if (within(l.at300)) return 300;
        if (within(l.at400)) return 400;
        return pagesOf(l.at200) ? 200 : pagesOf(l.at100) ? 100 : 400;
    }
    return otherwise;
}

int SetResolutionFromSegments(const std::string& indexPath, uint16_t& yResolution) {
    FileHandle file;
    if (!file.Open(indexPath, "r+b")) return -1;
    std::array<uint8_t, kSegmentIndexHeaderSize> bytes{};
    if (!file.ReadAt(0, bytes.data(), bytes.size())) return -1;
    SegmentIndexHeader header = SegmentIndexHeader::FromBytes(bytes.data());
    if (header.recordCount == 0) return -2;
    // A page is about a page of the paper: its length says how many lines
    // per inch the stream has. Of several, the middle one (the lower of two)
    // speaks for them: a seam the stream does not show joins two pages
    // into one twice as long.
    std::vector<uint64_t> pages;
    std::array<uint8_t, kSegmentRecordSize> record{};
    for (uint32_t i = 0; i < header.recordCount && file.ReadExact(record.data(), record.size()); ++i) {
        const SegmentRecord r = SegmentRecord::FromBytes(record.data());
        if ((r.flags & kSegmentStartsPage) != 0 || pages.empty()) pages.push_back(0);
        pages.back() += r.lines;
    }
    if (pages.empty()) return -2;
    std::nth_element(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>((pages.size() - 1) / 2), pages.end());
    const uint64_t typical = pages[(pages.size() - 1) / 2];
    header.longestSegment = static_cast<uint32_t>(std::min<uint64_t>(typical, UINT32_MAX));
    yResolution = ResolutionForPageLength(header.paperSize, header.longestSegment, yResolution);
    header.yResolution = yResolution;
    const auto out = header.Bytes();
    file.Seek(0);
    file.Write(out.data(), out.size());
    return 0;
}

}  // namespace quillon
