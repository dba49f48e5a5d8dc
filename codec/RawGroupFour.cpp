// A raw Group 4 stream into the sink: pages back to back, with or without
// EOFB between them (GroupFourSeams.h), and damage with or without flag
// runs to resume at.
//
// A seam whose fill and first codes happen to decode is found only when a
// later line fails; good rows therefore wait a few dozen lines before they
// are written, so that the lines read across a seam can be taken back.
//
// Damage without flag runs leaves the decoder inside a line, reading the
// rest of the stream against a wrong reference: nonsense, of which some
// lines end exactly at the width by chance. After damage the rows are
// therefore dropped until blank lines come (sixteen one bits: V0 codes,
// which set the decoding right under a white line), and held back from
// there until the decoding proves itself with several good lines, ink in
// them that is not a copy of the line above. Rows that never prove
// themselves are dropped.
#include <algorithm>
#include <vector>

#include "codec/GroupFourSeams.h"
#include "codec/RawOutput.h"

namespace quillon {

namespace {

// Good rows wait this many lines before they are written.
constexpr size_t kLookBackLines = 64;
// Held rows prove themselves with this many good lines, and this many of
// them with ink unlike the line above (V0 codes copy a line, so copies of
// one wrong line prove nothing).
constexpr size_t kProvingLines = 32;
constexpr int kProvingInkLines = 8;
// Held rows past this many are white lines of a long blank stretch; they
// are let through.
constexpr size_t kMostHeldRows = 4096;

enum class Outcome { kGood, kLastGood, kEol, kBad, kEnd };

struct Line {
    Outcome outcome = Outcome::kEnd;
    int64_t start = 0;
    int64_t end = 0;
    bool ink = false;
    bool newInk = false;       // ink, and not a copy of the line above
    bool standsAlone = false;  // read against a white line
};

Line DecodeLine(FaxDecoder& d, RunList& current, RunList& reference, RowWriter& writer) {
    Line line;
    line.start = d.BitAddress();
    current.Clear();
    int32_t total = 0;
    const int result = d.DecodeG4Line(writer, current, reference, total);
    line.end = d.BitAddress();
    line.ink = !(current.size == 1 && current.items[0] == static_cast<uint32_t>(d.width));
    line.newInk =
        line.ink && !(current.size == reference.size &&
                      std::equal(current.items.begin(), current.items.begin() + current.size, reference.items.begin()));
    const bool exact = result != kLineInvalidCode && result != kLineUnexpectedEol && total == d.width;
    if (result == kLineOutOfData) {
        line.outcome = Outcome::kEnd;
    } else if (result == kLineUnexpectedEol) {
        line.outcome = Outcome::kEol;
    } else if (result == kLineEndOfData) {
        line.outcome = exact ? Outcome::kLastGood : Outcome::kEnd;
    } else {
        line.outcome = exact ? Outcome::kGood : Outcome::kBad;
    }
    return line;
}

// Good lines not yet written, with their rows.
class LineQueue {
public:
    explicit LineQueue(size_t rowBytes) : rowBytes_(rowBytes) {}
    void Push(const uint8_t* row, const Line& line) {
        rows_.insert(rows_.end(), row, row + rowBytes_);
        lines_.push_back(line);
    }
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const Line& line(size_t i) const { return lines_[i]; }
    const uint8_t* row(size_t i) const { return rows_.data() + i * rowBytes_; }
    // Drops the lines from `i` on.
    void Truncate(size_t i) {
        lines_.resize(i);
        rows_.resize(i * rowBytes_);
    }
    void DropFront(size_t n) {
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(n));
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(n * rowBytes_));
    }
    void Clear() { Truncate(0); }

private:
    size_t rowBytes_;
    std::vector<uint8_t> rows_;
    std::vector<Line> lines_;
};

class GroupFourWalk {
public:
    GroupFourWalk(FaxDecoder& d, RawOutput& out, bool noFlags, int32_t flagRun)
        : d_(d), out_(out), noFlags_(noFlags), flagRun_(flagRun), waiting_(out.RowBytes()), held_(out.RowBytes()) {}

    int Run() {
        if (!seams_.Allocate(d_.width)) return -1;
        out_.reference.SetAllWhite(d_.width);
        againstWhite_ = true;
        int result = 0;
        for (;;) {
            if (proving_ && !anchored_ && BlankLinesAhead()) {
                out_.reference.SetAllWhite(d_.width);
                againstWhite_ = true;
                anchored_ = true;
            }
            out_.StartLine();
            Line line = DecodeLine(d_, out_.current, out_.reference, out_.writer);
            line.standsAlone = againstWhite_;
            if (line.outcome == Outcome::kEnd) break;
            if (line.outcome == Outcome::kEol) {
                EndPageAtEol();
                continue;
            }
            if (line.outcome == Outcome::kGood || line.outcome == Outcome::kLastGood) {
                Take(line);
                out_.reference.CopyFrom(out_.current);
                againstWhite_ = false;
                if (line.outcome == Outcome::kLastGood) break;
                // A white line at a page's foot, its fill, and the next
                // page: caught here, before the fill reads as a line.
                if (Anchored() && !line.ink && seams_.PageBeginsAfterFill(d_, line.end, false)) {
                    StartPageAtSeam((line.end + 7) / 8 * 8, line.end);
                }
                continue;
            }
            if (NewPageAfter(line)) continue;
            if (!Damaged()) {
                result = kLineInvalidCode;
                break;
            }
        }
        SettleHeld();
        WriteWaiting(waiting_.size());
        if (result == 0 && out_.rows() == 0) result = kLineOutOfData;
        return result;
    }

private:
    void Take(const Line& line) {
        if (!proving_) {
            Wait(out_.Row(), line);
            return;
        }
        // Rows are held from where blank lines under a white line (or a
        // page's start) set the decoding right again; before that they go.
        if (!anchored_) {
            DropLines(1);
            return;
        }
        held_.Push(out_.Row(), line);
        if (line.newInk) ++heldInk_;
        if ((held_.size() >= kProvingLines && heldInk_ >= kProvingInkLines) || held_.size() >= kMostHeldRows) {
            ReleaseHeld();
            proving_ = false;
        }
    }

    void Wait(const uint8_t* row, const Line& line) {
        waiting_.Push(row, line);
        if (waiting_.size() > kLookBackLines) WriteWaiting(1);
    }

    void WriteWaiting(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const Line& line = waiting_.line(i);
            if (out_.SegmentEmpty()) out_.SetStart(line.start);
            out_.WriteRow(waiting_.row(i), line.standsAlone);
            out_.SetLast(line.end);
        }
        waiting_.DropFront(n);
    }

    void ReleaseHeld() {
        for (size_t i = 0; i < held_.size(); ++i) Wait(held_.row(i), held_.line(i));
        held_.Clear();
        heldInk_ = 0;
    }

    // At a seam, the end of the data or an EOFB, rows held back go out if
    // enough of them decoded: a page's last lines need no ink.
    void SettleHeld() {
        if (held_.size() >= kProvingLines) ReleaseHeld();
        DropLines(held_.size());
        held_.Clear();
        heldInk_ = 0;
    }

    // A seam found by decoding (GroupFourSeams.h): the latest of those it
    // may have been read across.
    void StartPageAtSeam(int64_t found, int64_t failedAt) { StartPageAt(seams_.LatestSeamFrom(d_, found, failedAt)); }

    // After damage a page found by decoding is not a sure one either: its
    // rows prove themselves, from its start. An EOFB is sure (`sure`).
    void StartPageAt(int64_t at, bool sure = false) {
        SettleHeld();
        WriteWaiting(waiting_.size());
        out_.StartPage();
        d_.SeekToBit(at);
        out_.reference.SetAllWhite(d_.width);
        againstWhite_ = true;
        if (sure) proving_ = false;
        anchored_ = true;
    }

    // EOFB, or an EOL alone: the page ends. A second EOL and the fill to
    // the next byte are passed over, and in a flagged stream the flag run
    // before the next page.
    void EndPageAtEol() {
        FaxDecoder look = d_;
        for (int i = 0; i < 11; ++i) {
            if (look.ReadBits(1) != 0) break;
            if (i == 10 && look.ReadBits(1) == 1) d_ = look;
        }
        d_.AlignToByte(false);
        int32_t at = d_.position;
        for (int32_t n = 0; n < flagRun_ && at < d_.size && d_.data[at] == 0xFF; ++n) ++at;
        StartPageAt(int64_t{at} * 8, true);
    }

    // A seam (GroupFourSeams.h) after this line's start or a waiting
    // line's, taken from the latest back: lines read across a seam can
    // decode well enough to pass for the page's, and go; but most lines
    // before the failure are good, and an earlier seam that decodes (blank
    // lines decode from almost anywhere) would throw them away. Fill bits
    // before a seam are zeros, which no blank line is. Last, the failing
    // line read again where it began.
    // After damage, until blank lines set the decoding right again, no
    // seam is looked for: nonsense may decode from almost any byte of a
    // dense stretch (halftone).
    bool NewPageAfter(const Line& failed) {
        if (!Anchored()) return false;
        int64_t at = seams_.PaddedPageStart(d_, failed.start, failed.end);
        LineQueue& before = proving_ ? held_ : waiting_;
        for (size_t i = before.size(); at < 0 && i-- > 0;) {
            at = seams_.PaddedPageStart(d_, before.line(i).start, failed.end);
            if (at >= 0) before.Truncate(i);
        }
        if (at < 0) at = seams_.PageStartAfter(d_, failed.start, failed.end);
        if (at < 0) return false;
        StartPageAtSeam(at, failed.end);
        return true;
    }

    bool Anchored() const { return !proving_ || anchored_; }

    // Damaged lines dropped after the rows that wait to be written.
    void DropLines(size_t lines) { out_.DropLines(static_cast<int64_t>(lines), static_cast<int64_t>(waiting_.size())); }

    // After damage the reference may be a wrong line; V0 codes copy it,
    // so the blank lines of a page (each a V0 code) would repeat it. Sixteen
    // one bits ahead are blank lines, under a white line.
    bool BlankLinesAhead() const {
        FaxDecoder look = d_;
        for (int i = 0; i < 16; ++i) {
            if (look.ReadBits(1) != 1) return false;
        }
        return true;
    }

    // A line that is neither good nor a seam. With flag runs decoding
    // resumes after the next one; without, right after the damage, and the
    // rows that follow prove themselves first. false when no flag run
    // follows.
    bool Damaged() {
        WriteWaiting(waiting_.size());
        // The failed line, and the rows held that never proved themselves.
        DropLines(1 + held_.size());
        held_.Clear();
        heldInk_ = 0;
        out_.CloseSegment();
        out_.reference.SetAllWhite(d_.width);
        againstWhite_ = true;
        if (!noFlags_) return d_.FindFlag(2) >= 0;
        proving_ = true;
        anchored_ = false;
        return true;
    }

    FaxDecoder& d_;
    RawOutput& out_;
    bool noFlags_;
    int32_t flagRun_;
    bool againstWhite_ = true;
    bool proving_ = false;
    bool anchored_ = false;
    LineQueue waiting_;
    LineQueue held_;
    int heldInk_ = 0;
    SeamProbe seams_;
};

}  // namespace

int DecodeG4ToSink(FaxDecoder& d, RawOutput& out, bool noFlags, int32_t flagRun, bool lowConfidence) {
    GroupFourWalk walk(d, out, noFlags, flagRun);
    return out.Finish(walk.Run(), lowConfidence);
}

}  // namespace quillon
