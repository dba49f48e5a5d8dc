// The page decoders: Modified Huffman (byte or word aligned rows), Group 3
// 1D (plain and with line prefixes), Group 3 2D and Group 4.
#include <algorithm>
#include <cstring>
#include <utility>

#include "codec/BilevelPage.h"
#include "codec/CancelFlag.h"
#include "codec/ChangeLineDecoder.h"
#include "codec/ChangeList.h"
#include "codec/CodeReaders.h"
#include "codec/FastLineChecks.h"
#include "codec/FaxDecoder.h"
#include "codec/G3OneDLoop.h"
#include "codec/Limits.h"
#include "codec/LineDecoders.h"
#include "codec/RunList.h"

namespace quillon {

using lines::LineOutcome;

namespace {

// The rows of the page being decoded. Rows 0..height-1 are finished; the
// writer fills row `height`. Once the page holds `heightLimit` rows the
// writer is parked: later lines are decoded but not stored, and the last
// stored row keeps its content.
//
// The raster comes unfilled: each row the writer reaches starts dirty and
// is cleared or written whole by the time it is counted, and the rows past
// the page are cleared when the decoding is done, so that no byte of the
// raster is left as the allocator gave it.
class PageRows {
public:
    PageRows(BilevelPage& page, RowWriter& writer, int32_t heightLimit)
        : page_(page), writer_(writer), heightLimit_(heightLimit) {}
    ~PageRows() { ClearRowsPastThePage(); }
    PageRows(const PageRows&) = delete;
    PageRows& operator=(const PageRows&) = delete;

    // Points the writer at row `height`. Only row `height` is ever
    // written, so a row the writer has not been at yet holds nothing of
    // ours; the one it is at again (after a line that was dropped) needs
    // only the bytes it touched cleared.
    void StartRow() {
        if (page_.height >= heightLimit_) {
            page_.height = heightLimit_;
            writer_.Park();
            return;
        }
        uint8_t* row = page_.Row(page_.height);
        if (row == writer_.row) {
            if (!writer_.dirty) std::memset(row, 0, (writer_.position + 7) / 8);
        } else {
            writer_.dirty = true;
        }
        writer_.Point(row, static_cast<uint32_t>(page_.width), static_cast<uint32_t>(page_.stride));
    }
    // The line in the writer's row was good.
    void CountRow() {
        page_.damage.Good();
        if (page_.height < heightLimit_) {
            writer_.Clean();
            ++page_.height;
        }
    }
    void NextRow() {
        CountRow();
        StartRow();
    }
    // `lines` damaged lines were dropped where the next row would come.
    // The writer still stands where the first of them went wrong (at the
    // width when it went past), unless it is parked past the page. Kept
    // out of the line loops: only damaged lines come here.
    void DropLines(int64_t lines = 1) {
        page_.damage.Drop(page_.height, static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX)));
    }

private:
    // Every row from `height` on, but the one the writer is at when it
    // holds a dropped line's pixels, as the decoding left them.
    void ClearRowsPastThePage() {
        if (!page_.pixels) return;
        int32_t first = page_.height;
        if (first < heightLimit_ && writer_.row == page_.Row(first) && !writer_.dirty) ++first;
        if (first >= heightLimit_) return;
        const size_t stride = static_cast<size_t>(page_.stride);
        std::memset(page_.Row(first), 0, stride * static_cast<size_t>(heightLimit_ - first));
    }

    BilevelPage& page_;
    RowWriter& writer_;
    int32_t heightLimit_;
};

}  // namespace

// Fills the page's fields for this decoder and gives it a fresh raster of
// heightLimit rows, for a PageRows to fill. false when the size is refused
// or the memory cannot be had.
void FaxDecoder::DescribePage(BilevelPage& page, uint8_t pageCoding) const {
    page.reserved = 0;
    page.width = width;
    page.stride = (width + 7) / 8;
    page.planes = 1;
    page.bitsPerPixel = 1;
    page.codedSize = size;
    const PaperAndResolution paper = WidthToPaper(width);
    page.paperSize = paper.paperSize;
    page.xResolution = paper.xResolution;
    page.yResolution = 100;
    page.resolutionUnit = 2;
    page.bitOrder = bitOrder;
    page.coding = pageCoding;
    page.pixelSense = pixelSense;
}

static bool PreparePage(const FaxDecoder& d, BilevelPage& page, uint8_t coding) {
    if (!IsAcceptablePageSize(d.width, d.heightLimit)) return false;
    d.DescribePage(page, coding);
    FreePagePixels(page);
    page.height = 0;
    page.damage = {};
    // Unfilled: the page's rows clear it as they go (PageRows).
    page.pixels = PixelBuffer::AllocateUnfilled(static_cast<size_t>(page.stride) * static_cast<size_t>(d.heightLimit));
    return static_cast<bool>(page.pixels);
}

// For a decoding that gives up before its rows are written: the page is
// left blank, as a refused page always was.
static int LeaveBlank(BilevelPage& page) {
    std::memset(page.pixels.data(), 0, page.pixels.size());
    return -1;
}

int FaxDecoder::DecodePage(BilevelPage& page) {
    switch (coding) {
        case kCodingMhByteAligned:
        case kCodingMhWordAligned: return DecodeMhAligned(page);
        case kCodingG3OneD: return DecodeG3OneD(page);
        case kCodingG3TwoD: return DecodeG3TwoD(page);
        default: return -1;
    }
}

// Modified Huffman without EOLs: every row starts on a byte (or even
// byte) boundary. There is no way to resynchronise, so the first invalid
// code (result 1) or overlong row (result 0) ends the page.
//
// One row, read run by run: true when it was whole and the next row
// starts, false with `result` set when the page ends in it.
template <class Codes>
static bool MhAlignedRow(FaxDecoder& d, typename Codes::State& bits, PageRows& rows, RowWriter& writer, int& result) {
    const int32_t width = d.width;
    int colour = kWhite;
    int64_t sum = 0;
    int64_t pending = 0;
    for (;;) {
        const int leaf = Codes::RunLeaf(d, bits, colour);
        if (leaf < 0) {
            result = 0;
            return false;
        }
        // Rows without EOLs have no uncompressed mode: its extension code
        // is invalid here.
        if (leaf == kLeafInvalid || leaf == kLeafUncompressed) {
            rows.DropLines();
            rows.StartRow();
            result = 1;
            return false;
        }
        // EOLs do not belong to this coding; their leaves read as make-up
        // codes (3904, 3968, 4032) and the row overflows.
        if (IsMakeUpLeaf(leaf)) {
            pending += int64_t{LeafValue(leaf)} * 64;
            continue;
        }
        const int64_t run = pending + LeafValue(leaf);
        sum += run;
        writer.PutRun(static_cast<uint32_t>(std::clamp<int64_t>(run, 0, width)), colour ^ d.pixelSense);
        colour ^= 1;
        pending = 0;
        if (sum < width) continue;
        if (sum > width) {
            rows.DropLines();
            rows.StartRow();
            result = 0;
            return false;
        }
        return true;
    }
}

// The rows of the page. With the table decoder each row is first tried as
// a change list, which reads the same codes when the row is whole.
template <class Codes>
static int DecodeMhAlignedRows(FaxDecoder& d, PageRows& rows, RowWriter& writer, ChangeList& line) {
    typename Codes::State bits = Codes::Load(d);
    EdgeMap edges(static_cast<uint32_t>(d.width));
    const uint32_t white[2] = {0, static_cast<uint32_t>(d.width)};
    const lines::WhiteLineCode whiteCode = lines::WhiteLineCodeFor(d.width, d.bitOrder != kMsbFirst);
    // A local copy: the row stores may alias the decoder, not this.
    const CancelFlag* const cancel = d.cancel;
    int result = 0;
    for (;;) {
        bool whole = false;
        if constexpr (Codes::kAccumulated) {
            if (lines::TakeWhiteLine<Codes, true>(bits, whiteCode)) {
                writer.PutChanges(white, 1, d.pixelSense);
                whole = true;
            } else if (lines::OneDimensionalChangeLine<Codes, true>(bits, line, d.width, edges)) {
                writer.PutLine(line.at.data(), line.count, edges, d.pixelSense);
                whole = true;
            } else {
                edges.Clear();
            }
        }
        if (!whole && !MhAlignedRow<Codes>(d, bits, rows, writer, result)) break;
        rows.NextRow();
        if (IsCancelled(cancel)) [[unlikely]]
            break;
        Codes::Store(d, bits);
        d.AlignToByte(d.coding == kCodingMhWordAligned);
        bits = Codes::Load(d);
    }
    Codes::Store(d, bits);
    return result;
}

int FaxDecoder::DecodeMhAligned(BilevelPage& page) {
    if (!PreparePage(*this, page, coding)) return -1;
    ChangeList line;
    if (!line.Allocate(width)) return LeaveBlank(page);
    RowWriter writer;
    PageRows rows(page, writer, heightLimit);
    rows.StartRow();
    return WithCodeReader(*this, [&]<class Codes>() { return DecodeMhAlignedRows<Codes>(*this, rows, writer, line); });
}

int FaxDecoder::DecodeG3OneD(BilevelPage& page) {
    if (!PreparePage(*this, page, kCodingG3OneD)) return -1;
    return DecodeG3OneDLines(page, false, false);
}

int FaxDecoder::DecodeG3LinePrefixed(BilevelPage& page, bool prefixed) {
    if (!PreparePage(*this, page, kCodingG3OneD)) return -1;
    if (prefixed) SkipWord();
    return DecodeG3OneDLines(page, true, prefixed);
}

namespace {

// Where Group 3 1D lines go in a page: a whole line becomes the next row,
// anything else is dropped and its row reused.
struct PageLineSink {
    PageRows& rows;
    bool lineComplete;

    // An EOL with no code before it (fill, an RTC) drops nothing.
    void OnEol(bool wholeLine, bool empty) {
        if (!lineComplete && wholeLine) {
            rows.NextRow();
        } else {
            if (!empty) rows.DropLines();
            rows.StartRow();
        }
    }
    void OnInvalidCode(bool, bool) { rows.DropLines(); }
    void OnOverlong(bool) { rows.DropLines(); }
    void OnResynchronised() { rows.StartRow(); }
    void OnLineComplete() { rows.NextRow(); }
    // The last line may end with the data instead of an EOL.
    void OnEnd(bool wholeLine) {
        if (!lineComplete && wholeLine) rows.CountRow();
    }
};

}  // namespace

int FaxDecoder::DecodeG3OneDLines(BilevelPage& page, bool lineComplete, bool skipWords) {
    RowWriter writer;
    PageRows rows(page, writer, heightLimit);
    rows.StartRow();
    PageLineSink sink{rows, lineComplete};
    return RunG3OneDLines(*this, writer, sink, lineComplete, skipWords);
}

// A line the change-list decoders took becomes the reference: as a change
// list while it is regular, else as a run list. true when the reference is
// the change list.
static bool BecomeReference(ChangeList& line, ChangeList& referenceAt, RunList& reference, uint32_t width) {
    if (line.IsRegular(width)) {
        std::swap(referenceAt, line);
        return true;
    }
    line.ToRuns(reference);
    return false;
}

// What a Group 3 2D page does after a line, once a good line has become
// the reference: counts the row, reads the next tag bit, or after damage
// looks for the next 1D line. false when the page ends here.
template <class Codes>
static bool AfterG3TwoDLine(FaxDecoder& d, typename Codes::State& bits, PageRows& rows, int result, int& tag,
                            int& errors) {
    if (result == kLineOutOfData) return false;
    if (result == kLineEndOfData) {
        rows.CountRow();
        return false;
    }
    if (result == d.width || result == 0) {
        if (result == d.width) rows.CountRow();
        tag = Codes::Bit(d, bits);
        return true;
    }
    ++errors;
    // When the data ends here the next decode stops the page. The 2D
    // lines up to the next 1D line code against lost rows and go too; a
    // line that ended at its EOL with the wrong count took that EOL, so
    // the search passes the line after it whatever its tag.
    Codes::Store(d, bits);
    int32_t skipped = 0;
    const bool found = d.SkipToOneDLine(&skipped);
    bits = Codes::Load(d);
    rows.DropLines(int64_t{1} + skipped + (result > 0 ? 1 : 0));
    tag = found ? 1 : -1;
    return true;
}

// A Group 3 2D line in run lists, 1D or 2D as its tag bit says; a good
// line becomes the reference.
template <class Codes, bool kDeferred>
static int G3TwoDLineByRuns(FaxDecoder& d, typename Codes::State& bits, RowWriter& writer, int tag, RunList& current,
                            RunList& reference) {
    current.Clear();
    int result;
    if (tag == 0) {
        int64_t total = 0;
        result = lines::TwoDimensionalLineOn<Codes, kDeferred, false>(d, bits, writer, current, reference, total);
    } else {
        result = lines::MhLine<Codes, kDeferred>(d, bits, writer, &current);
    }
    if (result == d.width) reference.TakeFrom(current);
    return result;
}

// The lines of a Group 3 2D page. The code reader's state is kept across
// lines and handed back to the decoder only for the EOL search after a
// damaged line.
template <class Codes, bool kDeferred>
static int DecodeG3TwoDLines(FaxDecoder& d, BilevelPage& page, RunList& current, RunList& reference, int tag) {
    RowWriter writer;
    PageRows rows(page, writer, d.heightLimit);
    typename Codes::State bits = Codes::Load(d);
    const CancelFlag* const cancel = d.cancel;
    int errors = 0;
    int result;
    do {
        rows.StartRow();
        result = G3TwoDLineByRuns<Codes, kDeferred>(d, bits, writer, tag, current, reference);
    } while (AfterG3TwoDLine<Codes>(d, bits, rows, result, tag, errors) && !IsCancelled(cancel));
    Codes::Store(d, bits);
    return errors;
}

// The same with the table decoder: 2D lines coded against a regular line
// go to the change-list decoder, as for Group 4. While `changes` is true
// the reference is `referenceAt`, and `reference` may be stale.
template <class Codes>
static int DecodeG3TwoDLinesFast(FaxDecoder& d, BilevelPage& page, RunList& current, RunList& reference,
                                 ChangeList& referenceAt, ChangeList& currentAt, int tag) {
    RowWriter writer;
    PageRows rows(page, writer, d.heightLimit);
    typename Codes::State bits = Codes::Load(d);
    const auto width = static_cast<uint32_t>(d.width);
    EdgeMap edges(width);
    const uint32_t white[2] = {0, width};
    const lines::WhiteLineCode whiteCode = lines::WhiteLineCodeFor(d.width, d.bitOrder != kMsbFirst);
    // A local copy: the row stores may alias the decoder, not this. As
    // for Group 4, the flag is looked at after each line but white ones
    // under white, and after every 256th of those.
    const CancelFlag* const cancel = d.cancel;
    bool changes = false;
    bool stop = false;
    int errors = 0;
    int result;
    do {
        rows.StartRow();
        if (tag == 0 && changes) {
            // A white 2D line under a white one is a V0 code and its EOL;
            // the line decoder would end it with what follows the V0, as
            // here, and leave the reference as it is.
            if (referenceAt.IsAllWhite(width) && Codes::VerticalZeroThenZeros(bits)) {
                Codes::TakeVerticalZero(bits);
                const int next = Codes::Mode(d, bits);
                result = next == kLineUnexpectedEol ? d.width
                         : next == kLineOutOfData   ? kLineEndOfData
                                                    : kLineInvalidCode;
                writer.PutChanges(referenceAt.at.data(), 1, d.pixelSense);
                stop = (page.height & 255) == 0 && IsCancelled(cancel);
                continue;
            }
            const lines::FastLineStart<typename Codes::State> before(bits);
            if (lines::ChangeLine<Codes, false>(bits, referenceAt, currentAt, d.width, edges) == LineOutcome::Decoded) {
                if constexpr (kCheckInvariants)
                    lines::CheckTwoDimensionalLine<Codes, false>(d, before, bits, referenceAt, currentAt);
                writer.PutLine(currentAt.at.data(), currentAt.count, edges, d.pixelSense);
                result = d.width;
                changes = BecomeReference(currentAt, referenceAt, reference, width);
                stop = IsCancelled(cancel);
                continue;
            }
            edges.Clear();
            referenceAt.ToRuns(reference);
        } else if (tag == 1) {
            const lines::FastLineStart<typename Codes::State> before(bits);
            if (lines::TakeWhiteLine<Codes, false>(bits, whiteCode)) {
                if constexpr (kCheckInvariants) lines::CheckOneDimensionalLine<Codes>(d, before, bits, white, 1);
                writer.PutChanges(white, 1, d.pixelSense);
                result = d.width;
                referenceAt.SetAllWhite(width);
                changes = true;
                stop = (page.height & 255) == 0 && IsCancelled(cancel);
                continue;
            }
            if (lines::OneDimensionalChangeLine<Codes, false>(bits, currentAt, d.width, edges)) {
                if constexpr (kCheckInvariants)
                    lines::CheckOneDimensionalLine<Codes>(d, before, bits, currentAt.at.data(), currentAt.count);
                writer.PutLine(currentAt.at.data(), currentAt.count, edges, d.pixelSense);
                result = d.width;
                changes = BecomeReference(currentAt, referenceAt, reference, width);
                stop = IsCancelled(cancel);
                continue;
            }
            edges.Clear();
        }
        result = G3TwoDLineByRuns<Codes, true>(d, bits, writer, tag, current, reference);
        if (result == d.width) changes = referenceAt.FromRuns(reference, d.width);
        stop = IsCancelled(cancel);
    } while (AfterG3TwoDLine<Codes>(d, bits, rows, result, tag, errors) && !stop);
    Codes::Store(d, bits);
    return errors;
}

int FaxDecoder::DecodeG3TwoD(BilevelPage& page) {
    if (!PreparePage(*this, page, kCodingG3TwoD)) return -1;
    RunList current;
    RunList reference;
    if (!current.Allocate(width) || !reference.Allocate(width)) return LeaveBlank(page);

    // A page starts at its first EOL. Its first line should be 1D; one
    // tagged 2D is read against a white line, the line every decoder
    // assumes above a page.
    if (FindEol() < 0) return LeaveBlank(page);
    const int tag = ReadBits(1);
    if (tag < 0) return LeaveBlank(page);
    reference.SetAllWhite(width);
    return lines::WithBuild(*this, [&]<class Codes, bool kDeferred>() {
        if constexpr (Codes::kAccumulated && kDeferred) {
            ChangeList referenceAt;
            ChangeList currentAt;
            if (!referenceAt.Allocate(width) || !currentAt.Allocate(width)) return LeaveBlank(page);
            return DecodeG3TwoDLinesFast<Codes>(*this, page, current, reference, referenceAt, currentAt, tag);
        } else {
            return DecodeG3TwoDLines<Codes, kDeferred>(*this, page, current, reference, tag);
        }
    });
}

// One Group 4 line decoded into run lists, and what its result means for
// the page: false when the page ends here, with `result` set.
template <class Codes, bool kDeferred>
static bool G4LineByRuns(FaxDecoder& d, typename Codes::State& bits, PageRows& rows, RowWriter& writer,
                         RunList& current, RunList& reference, int32_t height, int& result) {
    current.Clear();
    int64_t total = 0;
    const int line = lines::TwoDimensionalLineOn<Codes, kDeferred, true>(d, bits, writer, current, reference, total);
    if (line == kLineOutOfData) {
        result = height == 0 ? kLineOutOfData : 0;
        return false;
    }
    if (line == kLineEndOfData) {
        rows.CountRow();
        result = 0;
        return false;
    }
    if (line == kLineUnexpectedEol) {
        // EOFB, or an EOL in damaged data: the next line codes against
        // white. An EOFB comes where a line would start, so a line with
        // pixels before its EOL was damaged.
        if (total > 0) rows.DropLines();
        reference.SetAllWhite(d.width);
        return true;
    }
    if (line == kLineInvalidCode) {
        rows.DropLines();
        Codes::Store(d, bits);
        const int found = d.FindFlag(2);
        bits = Codes::Load(d);
        if (found < 0) {
            result = kLineInvalidCode;
            return false;
        }
        reference.SetAllWhite(d.width);
        return true;
    }
    rows.CountRow();
    reference.TakeFrom(current);
    return true;
}

// The lines of a Group 4 page, with the code reader's state kept across
// lines.
template <class Codes, bool kDeferred>
static int DecodeG4Lines(FaxDecoder& d, BilevelPage& page, RunList& current, RunList& reference) {
    RowWriter writer;
    PageRows rows(page, writer, d.heightLimit);
    typename Codes::State bits = Codes::Load(d);
    const CancelFlag* const cancel = d.cancel;
    int result = 0;
    do {
        rows.StartRow();
    } while (G4LineByRuns<Codes, kDeferred>(d, bits, rows, writer, current, reference, page.height, result) &&
             !IsCancelled(cancel));
    Codes::Store(d, bits);
    return result;
}

// The same with the table decoder: lines coded against a regular line go
// to the change-list decoder, and only what it gives up on to the run
// lists. The reference is in one form at a time; `changes` says which.
template <class Codes>
static int DecodeG4LinesFast(FaxDecoder& d, BilevelPage& page, RunList& current, RunList& reference,
                             ChangeList& referenceAt, ChangeList& currentAt) {
    RowWriter writer;
    PageRows rows(page, writer, d.heightLimit);
    typename Codes::State bits = Codes::Load(d);
    const auto width = static_cast<uint32_t>(d.width);
    EdgeMap edges(width);
    bool changes = referenceAt.FromRuns(reference, d.width);
    // A local copy: the row stores may alias the decoder, not this.
    const CancelFlag* const cancel = d.cancel;
    int result = 0;
    // The cancel flag is looked at after each line but the white ones,
    // which cost next to nothing, and after every 256th of those: a check
    // at the loop's head costs this loop some 4 per cent.
    for (;;) {
        rows.StartRow();
        if (changes) {
            // A white line under a white one, the commonest line of a fax
            // page, is a single V0 code; the reference stays what it is.
            if (referenceAt.IsAllWhite(width) && Codes::TakeVerticalZero(bits)) {
                writer.PutChanges(referenceAt.at.data(), 1, d.pixelSense);
                rows.CountRow();
                if ((page.height & 255) == 0 && IsCancelled(cancel)) break;
                continue;
            }
            const lines::FastLineStart<typename Codes::State> before(bits);
            if (lines::ChangeLine<Codes, true>(bits, referenceAt, currentAt, d.width, edges) == LineOutcome::Decoded) {
                if constexpr (kCheckInvariants)
                    lines::CheckTwoDimensionalLine<Codes, true>(d, before, bits, referenceAt, currentAt);
                writer.PutLine(currentAt.at.data(), currentAt.count, edges, d.pixelSense);
                rows.CountRow();
                changes = BecomeReference(currentAt, referenceAt, reference, width);
                if (IsCancelled(cancel)) break;
                continue;
            }
            edges.Clear();
            referenceAt.ToRuns(reference);
        }
        if (!G4LineByRuns<Codes, true>(d, bits, rows, writer, current, reference, page.height, result)) break;
        changes = referenceAt.FromRuns(reference, d.width);
        if (IsCancelled(cancel)) break;
    }
    Codes::Store(d, bits);
    return result;
}

int FaxDecoder::DecodeG4Page(BilevelPage& page) {
    // 2D extensions are not supported, so such data cannot be decoded.
    if ((g4Options & kG4TwoDExtensions) != 0) return -1;
    if (!PreparePage(*this, page, kCodingG4)) return -1;
    RunList current;
    RunList reference;
    if (!current.Allocate(width) || !reference.Allocate(width)) return LeaveBlank(page);
    reference.SetAllWhite(width);
    return lines::WithBuild(*this, [&]<class Codes, bool kDeferred>() {
        if constexpr (Codes::kAccumulated && kDeferred) {
            ChangeList referenceAt;
            ChangeList currentAt;
            if (!referenceAt.Allocate(width) || !currentAt.Allocate(width)) return LeaveBlank(page);
            return DecodeG4LinesFast<Codes>(*this, page, current, reference, referenceAt, currentAt);
        } else {
            return DecodeG4Lines<Codes, kDeferred>(*this, page, current, reference);
        }
    });
}

}  // namespace quillon
