#include "codec/RawStream.h"
#include "codec/BilevelPage.h"
#include "codec/Limits.h"

#include <algorithm>
#include <vector>

#include "codec/ByteOrder.h"
#include "codec/Detection.h"
#include "codec/FileHandle.h"
#include "codec/G3OneDLoop.h"
#include "codec/RawOutput.h"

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

namespace {

// An EOL is 12 bits; with the 2D tag bit after it, 13.
constexpr int kEolBits = 12;
constexpr int kTaggedEolBits = 13;

bool CreateEmpty(const std::string& path) {
    FileHandle file;
    return file.Open(path, "wb");
}

// Group 3 1D lines into the files. A segment starts at the EOL before its
// first line and ends at the EOL after its last one; empty lines end it,
// and two of them in a row (an RTC) end the page.
struct RawLineSink {
    FaxDecoder& d;
    RawOutput& out;
    int emptyLines = 0;

    int64_t EolStart() const { return d.BitAddress() - kEolBits; }
    void OnEol(bool wholeLine, bool empty) {
        if (wholeLine) {
            out.WriteLine(true);
            emptyLines = 0;
        } else {
            if (!empty) out.DropLines(1);
            out.CloseSegment();
            emptyLines = empty ? emptyLines + 1 : 0;
            if (emptyLines == 2) out.StartPage();
        }
        out.NoteEolEnd(d.BitAddress());
        out.SetLast(EolStart());
        if (out.SegmentEmpty()) out.SetStart(EolStart());
        out.StartLine();
    }
    // A line whose last, white, run was damaged right before its EOL is
    // the runs before it and white to the width; its bits are not a clean
    // line, so conversion codes its page afresh.
    void OnInvalidCode(bool wholeLine, bool whiteTail) {
        if (wholeLine) {
            out.WriteLine(true);
        } else if (whiteTail && out.writer.position < static_cast<uint32_t>(d.width)) {
            out.writer.PutRun(static_cast<uint32_t>(d.width) - out.writer.position, kWhite ^ d.pixelSense);
            out.WriteLine(true);
            out.MarkDamaged();
        } else {
            out.DropLines(1);
        }
        out.CloseSegment();
        emptyLines = 0;
    }
    // A line whose codes reached the width exactly and then went on, the
    // bits before its EOL damaged, keeps the pixels it had: the writer
    // dropped what came past the width. Its coded bits are not a clean
    // line, so conversion codes its page afresh.
    void OnOverlong(bool wasWhole) {
        if (wasWhole) {
            out.WriteLine(true);
            out.MarkDamaged();
        } else {
            out.DropLines(1);
        }
        out.CloseSegment();
        emptyLines = 0;
    }
    void OnResynchronised() {
        out.NoteEolEnd(d.BitAddress());
        out.SetStart(EolStart());
        out.StartLine();
    }
    void OnLineComplete() {}
    // A last line that ends with the data instead of an EOL is kept, as
    // the page decoder keeps it; its segment then ends with the data.
    void OnEnd(bool wholeLine) {
        if (!wholeLine) return;
        out.WriteLine(true);
        out.SetLastAtEnd();
    }
};

int DecodeOneDToFiles(FaxDecoder& d, RawOutput& out, bool lowConfidence) {
    out.SetStart(0);
    out.SetLast(0);
    if (d.FindEol() < 0) return out.Finish(0, lowConfidence);
    out.NoteEolEnd(d.BitAddress());
    out.StartLine();
    RawLineSink sink{d, out};
    return out.Finish(RunG3OneDLines(d, out.writer, sink, false, false), lowConfidence);
}

// A line whose runs reached the width exactly before its codes went wrong
// (damage between its last run and its EOL) is cut back to those runs:
// true when it was.
bool CutToWholeLine(RunList& line, int32_t width) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < line.size; ++i) {
        sum += line.items[i];
        if (sum == static_cast<uint64_t>(width)) {
            line.size = i + 1;
            line.sum = sum;
            return true;
        }
        if (sum > static_cast<uint64_t>(width)) return false;
    }
    return false;
}

// Group 3 2D lines into the files. Segments start at an EOL and its tag:
// after damage at a 1D line, after an empty line at whatever line comes.
// A page's first line is read against a white line, even where it is
// tagged 2D.
int DecodeTwoDToFiles(FaxDecoder& d, RawOutput& out, bool lowConfidence) {
    if (d.FindEol() < 0) return -1;
    out.NoteEolEnd(d.BitAddress());
    int tag = d.ReadBits(1);
    if (tag < 0) return -1;
    out.SetStart(d.BitAddress() - kTaggedEolBits);
    out.reference.SetAllWhite(d.width);
    bool againstWhite = true;
    int failedLines = 0;
    int emptyLines = 0;
    for (;;) {
        out.StartLine();
        const int result = tag == 1 ? d.DecodeMhLine(out.writer, &out.current)
                                    : d.Decode2dLine(out.writer, out.current, out.reference);
        const bool standsAlone = tag == 1 || againstWhite;
        if (result == kLineOutOfData) break;
        if (result == kLineEndOfData) {
            out.WriteLine(standsAlone);
            out.SetLastAtEnd();
            break;
        }
        if (result == d.width) {
            out.NoteEolEnd(d.BitAddress());
            out.SetLast(d.BitAddress() - kEolBits);
            out.WriteLine(standsAlone);
            out.reference.CopyFrom(out.current);
            againstWhite = false;
            emptyLines = 0;
            tag = d.ReadBits(1);
        } else if (result == 0) {
            // An EOL alone: copies leave it out, and two in a row are an
            // RTC, after which a new page starts.
            out.NoteEolEnd(d.BitAddress());
            out.CloseSegment();
            if (++emptyLines == 2) {
                out.StartPage();
                out.reference.SetAllWhite(d.width);
                againstWhite = true;
            }
            tag = d.ReadBits(1);
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        } else if (CutToWholeLine(out.current, d.width)) {
            // Whole before the damage: the row holds its pixels (the writer
            // drops what passed the width), and the lines after it may code
            // against it. Its bits are not a clean line.
            out.WriteLine(standsAlone);
            out.MarkDamaged();
            out.CloseSegment();
            out.reference.CopyFrom(out.current);
            againstWhite = false;
            emptyLines = 0;
            ++failedLines;
            if (result == kLineInvalidCode && d.FindEol() < 0) break;
            out.NoteEolEnd(d.BitAddress());
            tag = d.ReadBits(1);
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        } else {
            out.CloseSegment();
            ++failedLines;
            emptyLines = 0;
            // As the page decoder counts them (FaxPages.cpp).
            int32_t skipped = 0;
            const bool found = d.SkipToOneDLine(&skipped);
            out.DropLines(int64_t{1} + skipped + (result > 0 ? 1 : 0));
            if (!found) break;
            out.NoteEolEnd(d.BitAddress() - 1);
            tag = 1;
            out.SetStart(d.BitAddress() - kTaggedEolBits);
        }
        if (tag < 0) break;
    }
    return out.Finish(failedLines, lowConfidence);
}

// A detected width the files can hold.
bool UsableWidth(const FaxDecoder& d) { return IsAcceptablePageSize(d.width, 1); }

int DecodeWithGuess(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, const CodingGuess& guess,
                    const RawStreamSettings& settings, std::vector<RawDrop>* drops = nullptr) {
    if (!guess.found) return -1;
    if (guess.coding == kCodingG4) {
        d.InitG4(d.data, d.size, guess.bitOrder, kG4NoOptions, settings.pixelSense, settings.flagNum);
        d.SetNoFlags(settings.noFlags);
        // Pages run together here: where a page ends padded to a byte, the
        // padding zeros and the next page's V0 codes make the 2D extension
        // code, which must stay damage for the seam to be found.
        d.uncompressedMode = 0;
        d.position = guess.start;
        d.ReadByte(false);
    } else {
        d.Init(d.data, d.size, guess.bitOrder, guess.coding, settings.pixelSense);
    }
    d.width = guess.width;
    if (!UsableWidth(d)) return -1;
    RawOutput out(d, guess.coding);
    out.drops = drops;
    if (!out.Open(pagePath, indexPath, guess.coding != kCodingG3OneD)) return -1;
    switch (guess.coding) {
        case kCodingG3OneD: return DecodeOneDToFiles(d, out, guess.lowConfidence);
        case kCodingG3TwoD: return DecodeTwoDToFiles(d, out, guess.lowConfidence);
        default: return DecodeG4ToFiles(d, out, settings.noFlags != 0, guess.start, guess.lowConfidence);
    }
}

GuessSettings GuessSettingsFor(const RawStreamSettings& s) {
    GuessSettings g;
    g.threshold = s.threshold;
    g.flagNum = s.flagNum;
    g.bitOrder = s.bitOrder;
    g.nonStandardWidth = s.nonStandard != 0;
    g.minWidth = s.minWidth;
    g.noFlags = s.noFlags != 0;
    g.lowerThresholds = true;
    return g;
}

int DecodeFamily(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, RawStreamSettings settings,
                 bool groupFour) {
    if (!CreateEmpty(pagePath) || !CreateEmpty(indexPath)) return -1;
    settings.pixelSense = d.pixelSense;
    GuessSettings g = GuessSettingsFor(settings);
    g.groupThree = !groupFour;
    g.groupFour = groupFour;
    return DecodeWithGuess(d, pagePath, indexPath, GuessCoding(d.data, d.size, g), settings);
}

}  // namespace

int DecodeRawStream(const uint8_t* data, int32_t size, const std::string& pagePath, const std::string& indexPath,
                    const RawStreamSettings& settings, CodingGuess* guess, std::vector<RawDrop>* drops) {
    if (!CreateEmpty(pagePath) || !CreateEmpty(indexPath)) return -1;
    const CodingGuess found = GuessCoding(data, size, GuessSettingsFor(settings));
    if (guess != nullptr) *guess = found;
    FaxDecoder d;
    d.Init(data, size, kMsbFirst, kCodingG3OneD, settings.pixelSense);
    if (drops != nullptr) drops->clear();
    return DecodeWithGuess(d, pagePath, indexPath, found, settings, drops);
}

int DecodeRawG3(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, uint16_t threshold,
                uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    RawStreamSettings s;
    s.threshold = threshold;
    s.bitOrder = bitOrder;
    s.nonStandard = nonStandard;
    s.minWidth = minWidth;
    return DecodeFamily(d, pagePath, indexPath, s, false);
}

int DecodeRawG4(FaxDecoder& d, const std::string& pagePath, const std::string& indexPath, uint16_t threshold,
                uint8_t flagCount, uint8_t bitOrder, uint8_t nonStandard, int16_t minWidth) {
    RawStreamSettings s;
    s.threshold = threshold;
    s.flagNum = flagCount;
    s.bitOrder = bitOrder;
    s.nonStandard = nonStandard;
    s.minWidth = minWidth;
    s.noFlags = d.noFlags;
    return DecodeFamily(d, pagePath, indexPath, s, true);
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
