#include "codec/RawStream.h"

#include <algorithm>
#include <vector>

#include "codec/ByteOrder.h"
#include "codec/Detection.h"
#include "codec/FileHandle.h"
#include "codec/G3OneDLoop.h"

namespace quillon {

std::array<uint8_t, kSegmentIndexHeaderSize> SegmentIndexHeader::Bytes() const {
    std::array<uint8_t, kSegmentIndexHeaderSize> b{};
    PutLe32(&b[0], recordCount);
    PutLe32(&b[4], rowCount);
    PutLe32(&b[8], width);
    b[12] = bitOrder;
    b[13] = coding;
    b[14] = paperSize;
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
    return b;
}

SegmentRecord SegmentRecord::FromBytes(const uint8_t* b) {
    SegmentRecord r;
    r.start = GetLe32(b);
    r.last = GetLe32(b + 4);
    r.lines = GetLe32(b + 8);
    r.startBit = b[12];
    r.lastBit = b[13];
    return r;
}

namespace {

// An EOL is 12 bits; with the 2D tag bit after it, 13.
constexpr int kEolBits = 12;
constexpr int kTaggedEolBits = 13;

bool CreateEmpty(const std::string& path) {
    FileHandle file;
    return file.Open(path, "wb");
}

// The PageFile and SegmentIndexFile being written, the row being decoded
// and the segment being built.
class RawOutput {
public:
    RawOutput(FaxDecoder& decoder, uint8_t coding) : d_(decoder), coding_(coding) {}

    bool Open(const std::string& pagePath, const std::string& indexPath, bool twoDimensional) {
        indexPath_ = indexPath;
        if (!IsAcceptablePageSize(d_.width, 1)) return false;
        stride_ = (d_.width + 7) / 8;
        maxRows_ = kMaxPageFileBytes / stride_;
        try {
            row_.assign(static_cast<size_t>(stride_), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (twoDimensional && (!current.Allocate(d_.width) || !reference.Allocate(d_.width))) return false;
        if (!pageFile_.Open(pagePath, "wb") || !indexFile_.Open(indexPath, "wb")) return false;
        d_.DescribePage(header_, coding_);
        header_.height = d_.heightLimit;
        index_.width = static_cast<uint32_t>(d_.width);
        index_.bitOrder = d_.bitOrder;
        index_.coding = coding_;
        index_.paperSize = header_.paperSize;
        return WritePageHeader() && WriteIndexHeader();
    }

    RowWriter writer;
    RunList current;
    RunList reference;

    void StartLine() {
        writer.Start(row_.data(), static_cast<uint32_t>(d_.width), static_cast<uint32_t>(stride_));
        current.Clear();
    }

    // Past the PageFile's limit good lines are dropped and end no segment.
    void WriteLine() {
        if (rows_ >= maxRows_) return;
        if (pageFile_.Write(row_.data(), row_.size()) != row_.size()) {
            maxRows_ = rows_;
            return;
        }
        ++rows_;
        ++segment_.lines;
    }

    void CloseSegment() {
        if (segment_.lines == 0) return;
        const auto bytes = segment_.Bytes();
        indexFile_.Write(bytes.data(), bytes.size());
        ++index_.recordCount;
        segment_.lines = 0;
    }

    bool SegmentEmpty() const { return segment_.lines == 0; }
    void SetStart(int64_t address) { Split(address, segment_.start, segment_.startBit); }
    // A segment that runs to the end of the data ends there, not past it.
    void SetLast(int64_t address) {
        Split(std::min<int64_t>(address, int64_t{d_.size} * 8), segment_.last, segment_.lastBit);
    }
    void SetLastAtEnd() { SetLast(d_.BitAddress()); }
    int64_t rows() const { return rows_; }

    int Finish(int result) {
        CloseSegment();
        index_.rowCount = static_cast<uint32_t>(rows_);
        WriteIndexHeader();
        indexFile_.Close();
        SetResolutionFromSegments(indexPath_, header_.yResolution);
        header_.height = static_cast<int32_t>(rows_);
        WritePageHeader();
        pageFile_.Close();
        return result;
    }

private:
    static void Split(int64_t address, uint32_t& byte, uint8_t& bit) {
        address = std::max<int64_t>(address, 0);
        byte = static_cast<uint32_t>(address / 8);
        bit = static_cast<uint8_t>(address % 8);
    }
    bool WritePageHeader() {
        const PageRecordBytes bytes = WritePageRecord(header_);
        const int64_t end = pageFile_.Tell();
        const bool ok = pageFile_.Seek(0) && pageFile_.Write(bytes.data(), bytes.size()) == bytes.size();
        if (end > 0) pageFile_.Seek(end);
        return ok;
    }
    bool WriteIndexHeader() {
        const auto bytes = index_.Bytes();
        const int64_t end = indexFile_.Tell();
        const bool ok = indexFile_.Seek(0) && indexFile_.Write(bytes.data(), bytes.size()) == bytes.size();
        if (end > 0) indexFile_.Seek(end);
        return ok;
    }

    FaxDecoder& d_;
    uint8_t coding_;
    std::string indexPath_;
    FileHandle pageFile_;
    FileHandle indexFile_;
    BilevelPage header_;
    SegmentIndexHeader index_;
    SegmentRecord segment_;
    std::vector<uint8_t> row_;
    int32_t stride_ = 0;
    int64_t rows_ = 0;
    int64_t maxRows_ = 0;
};

// Group 3 1D lines into the files. A segment starts at the EOL before its
// first line and ends at the EOL after its last one.
struct RawLineSink {
    FaxDecoder& d;
    RawOutput& out;

    int64_t EolStart() const { return d.BitAddress() - kEolBits; }
    void OnEol(bool wholeLine) {
        if (wholeLine) {
            out.WriteLine();
        } else {
            out.CloseSegment();
        }
        out.SetLast(EolStart());
        if (out.SegmentEmpty()) out.SetStart(EolStart());
        out.StartLine();
    }
    void OnInvalidCode(bool wholeLine) {
        if (wholeLine) out.WriteLine();
        out.CloseSegment();
    }
    void OnOverlong() { out.CloseSegment(); }
    void OnResynchronised() {
        out.SetStart(EolStart());
        out.StartLine();
    }
    void OnLineComplete() {}
    // A last line that ends with the data instead of an EOL is kept, as
    // the page decoder keeps it; its segment then ends with the data.
    void OnEnd(bool wholeLine) {
        if (!wholeLine) return;
        out.WriteLine();
        out.SetLastAtEnd();
    }
};

int DecodeOneDToFiles(FaxDecoder& d, RawOutput& out) {
    out.SetStart(0);
    out.SetLast(0);
    if (d.FindEol() < 0) return out.Finish(0);
    out.StartLine();
    RawLineSink sink{d, out};
    return out.Finish(RunG3OneDLines(d, out.writer, sink, false, false));
}


int DecodeTwoDToFiles(FaxDecoder& d, RawOutput& out) {
    // No 1D line at all: the files keep their provisional headers.
    if (!d.SkipToOneDLine()) return -1;
    out.SetStart(d.BitAddress() - kTaggedEolBits);
    int failedLines = 0;
    int tag = 1;
    for (;;) {
        out.StartLine();
        const int result = tag == 1 ? d.DecodeMhLine(out.writer, &out.current)
                                    : d.Decode2dLine(out.writer, out.current, out.reference);
        if (result == kLineOutOfData) break;
        if (result == kLineEndOfData) {
            out.WriteLine();
            out.SetLastAtEnd();
            break;
        }
        if (result == d.width) {
            out.SetLast(d.BitAddress() - kEolBits);
            out.WriteLine();
            out.reference.CopyFrom(out.current);
            tag = d.ReadBits(1);
        } else if (result == 0) {
            tag = d.ReadBits(1);
            out.SetLast(d.BitAddress() - kTaggedEolBits);
            if (out.SegmentEmpty()) out.SetStart(d.BitAddress() - kTaggedEolBits);
        } else {
            out.CloseSegment();
            ++failedLines;
            if (!d.SkipToOneDLine()) break;
            tag = 1;
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        }
    }
    return out.Finish(failedLines);
}

int DecodeG4ToFiles(FaxDecoder& d, RawOutput& out) {
    out.reference.SetAllWhite(d.width);
    out.SetStart(d.BitAddress());
    int result = 0;
    for (;;) {
        out.StartLine();
        int32_t total = 0;
        const int line = d.DecodeG4Line(out.writer, out.current, out.reference, total);
        if (line == kLineOutOfData) {
            result = out.rows() == 0 ? kLineOutOfData : 0;
            break;
        }
        if (line == kLineEndOfData) {
            out.WriteLine();
            out.SetLastAtEnd();
            break;
        }
        if (line == kLineUnexpectedEol) {
            out.reference.SetAllWhite(d.width);
            out.SetLast(d.BitAddress());
            if (out.SegmentEmpty()) out.SetStart(d.BitAddress());
        } else if (line == kLineInvalidCode) {
            out.CloseSegment();
            if (d.FindFlag(2) < 0) {
                result = kLineInvalidCode;
                break;
            }
            out.reference.SetAllWhite(d.width);
            out.SetStart(d.BitAddress());
        } else {
            out.SetLast(d.BitAddress());
            out.WriteLine();
            out.reference.CopyFrom(out.current);
        }
    }
    return out.Finish(result);
}

// A detected width the files can hold.
bool UsableWidth(const FaxDecoder& d) { return IsAcceptablePageSize(d.width, 1); }

}  // namespace

int DecodeRawG3(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, uint16_t threshold,
                uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    if (!CreateEmpty(pagePath) || !CreateEmpty(indexPath)) return -1;
    bool oneD = DetectMhStandard(d, bitOrder, threshold) == kDetectAccepted && UsableWidth(d);
    if (!oneD && nonStandard) {
        oneD = DetectMhNonStandard(d, bitOrder, threshold, minWidth) == kDetectAccepted && UsableWidth(d);
    }
    if (oneD) {
        RawOutput out(d, kCodingG3OneD);
        if (!out.Open(pagePath, indexPath, false)) return -1;
        return DecodeOneDToFiles(d, out);
    }
    bool twoD = Detect2dStandard(d, bitOrder, threshold) == kDetectAccepted && UsableWidth(d);
    if (!twoD && nonStandard) {
        twoD = Detect2dNonStandard(d, bitOrder, threshold, minWidth) == kDetectAccepted && UsableWidth(d);
    }
    if (!twoD) return -1;
    RawOutput out(d, kCodingG3TwoD);
    if (!out.Open(pagePath, indexPath, true)) return -1;
    return DecodeTwoDToFiles(d, out);
}

int DecodeRawG4(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, uint16_t threshold,
                uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    if (!CreateEmpty(pagePath)) return -1;
    // Pages run together here, and Group 4 has no EOL to resynchronise at:
    // where a page ends padded to a byte, six padding zeros and the next
    // page's V0 codes make the 2D extension code, which must stay damage
    // for the next flag run to be found.
    d.uncompressedMode = 0;
    bool found = nonStandard && DetectG4AtWidth(d, bitOrder, minWidth, threshold, flagCount) == kDetectAccepted;
    for (size_t i = 0; !found && i < StandardWidths.size(); ++i) {
        found = DetectG4AtWidth(d, bitOrder, StandardWidths[i], threshold, flagCount) == kDetectAccepted;
    }
    if (!found) return -1;
    d.position = d.noFlags ? 0 : d.mark;
    d.bitPosition = 0;
    d.ReadByte(false);
    RawOutput out(d, kCodingG4);
    if (!out.Open(pagePath, indexPath, true)) return -1;
    return DecodeG4ToFiles(d, out);
}

int SetResolutionFromSegments(const std::string& indexPath, uint16_t& yResolution) {
    FileHandle file;
    if (!file.Open(indexPath, "r+b")) return -1;
    std::array<uint8_t, kSegmentIndexHeaderSize> bytes{};
    if (!file.ReadAt(0, bytes.data(), bytes.size())) return -1;
    SegmentIndexHeader header = SegmentIndexHeader::FromBytes(bytes.data());
    if (header.recordCount == 0) return -2;
    uint32_t longest = 0;
    std::array<uint8_t, kSegmentRecordSize> record{};
    for (uint32_t i = 0; i < header.recordCount && file.ReadExact(record.data(), record.size()); ++i) {
        longest = std::max(longest, SegmentRecord::FromBytes(record.data()).lines);
    }
    // The longest run of good lines is about one page: its length says
    // how many lines per inch a page of this paper size has.
    struct Limits {
        uint8_t paper;
        uint32_t at100, at200, at300;
    };
    static constexpr Limits kLimits[] = {
        {kPaperA4, 1144, 2288, 3432}, {kPaperB4, 1363, 2726, 4089}, {kPaperA3, 1617, 3234, 4851}};
    for (const Limits& l : kLimits) {
        if (l.paper != header.paperSize) continue;
        yResolution = longest <= l.at100 ? 100 : longest <= l.at200 ? 200 : longest <= l.at300 ? 300 : 400;
    }
    header.longestSegment = longest;
    header.yResolution = yResolution;
    const auto out = header.Bytes();
    file.Seek(0);
    file.Write(out.data(), out.size());
    return 0;
}

}  // namespace quillon
