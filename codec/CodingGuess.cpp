#include "codec/CodingGuess.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "codec/BitReversal.h"
#include "codec/Detection.h"
#include "codec/FaxDecoder.h"
#include "codec/GroupFourSeams.h"
#include "codec/Limits.h"

namespace quillon {

namespace {

// How far a trial may read: the first lines of the data decide, and a
// trial that fails would otherwise read a long stream to its end, once
// for every coding, width and bit order.
constexpr int32_t kGroupThreeTrialBytes = 256 * 1024;
constexpr int32_t kGroupFourTrialBytes = 32 * 1024;
// The stretch every reading is judged on: a page or two.
constexpr int32_t kEvidenceBytes = 64 * 1024;
// A Group 4 trial on data that is not Group 4 meets bad line after bad
// line, and without flag runs nothing lets it skip ahead; this many end it.
constexpr int kMostBadGroupFourLines = 256;
// Below this many good lines in a row a width means little.
constexpr uint16_t kLowestThreshold = 4;

// The widths in the order of preference when readings tie.
constexpr std::array<int32_t, 9> kWidthsNarrowFirst = {1728, 2048, 2432, 2592, 3072, 3456, 3648, 4096, 4864};

struct Candidate {
    uint8_t coding = 0;
    int32_t width = 0;
    uint8_t bitOrder = kMsbFirst;
    int32_t start = 0;
};

// A stretch of good lines this long, in bits, is fax data.
constexpr int64_t kProvingCleanBits = 16384;

struct Evidence {
    int64_t goodBits = 0;
    int64_t badBits = 0;
    int32_t goodLines = 0;
    // Good lines with ink unlike the good line before them. Data that
    // repeats one pattern (noise, a run of one byte) can decode as one
    // inked line again and again, which proves no width; a blank page, or
    // any page with ink that changes, is another matter.
    int32_t changingInkLines = 0;
    bool inkSeen = false;
    // The bits of the longest stretch of good lines with no bad line in
    // it, which ranks the readings: a wrong width or bit order breaks off
    // at every line that shows it, while damage breaks every reading at
    // the same place (and what decodes after it, each differently, says
    // nothing).
    int64_t cleanRun = 0;
    int64_t longestClean = 0;
    void Bad(int64_t bits) {
        badBits += bits;
        cleanRun = 0;
    }
    // The longest stretch runs on to the end of the data judged.
    bool EndsClean() const { return cleanRun > 0 && cleanRun == longestClean; }
    // More bits in good lines than in bad ones (below the threshold asked
    // for, where random data can pass a trial, twice as many), or one
    // stretch of good lines far longer than random data decodes (a few
    // hundred bits): damage early in the data leaves nonsense after it,
    // most of it bad. And ink that changes.
    bool Proves(bool lowered) const {
        const int64_t needed = lowered ? 2 * badBits : badBits;
        return goodLines > 0 && (goodBits > needed || longestClean >= kProvingCleanBits) &&
               (!inkSeen || changingInkLines >= 2);
    }
    // Whether, with `left` bits still to judge, it may yet prove itself.
    bool MayProve(int64_t left) const {
        return goodBits + left > badBits || std::max(longestClean, cleanRun + left) >= kProvingCleanBits;
    }
};

// Where a line's pixels change colour, whatever empty runs its codes
// gave: the same pixels, the same list.
void ChangesOf(const RunList& runs, std::vector<uint32_t>& changes) {
    changes.clear();
    uint32_t at = 0;
    int colour = 0;
    for (uint32_t i = 0; i < runs.size; ++i) {
        if (runs.items[i] == 0) continue;
        const int runColour = static_cast<int>(i & 1);
        if (runColour != colour) changes.push_back(at);
        colour = runColour;
        at += runs.items[i];
    }
}

// A good line: counted, and compared with the good line before it, whose
// changes `before` holds (and then this line's).
void CountGoodLine(Evidence& e, int64_t bits, const RunList& line, std::vector<uint32_t>& before,
                   std::vector<uint32_t>& scratch) {
    e.goodBits += bits;
    ++e.goodLines;
    e.cleanRun += bits;
    e.longestClean = std::max(e.longestClean, e.cleanRun);
    ChangesOf(line, scratch);
    if (!scratch.empty()) {
        e.inkSeen = true;
        if (scratch != before) ++e.changingInkLines;
    }
    std::swap(before, scratch);
}

// Judging stops once a reading can no longer beat the best one so far,
// or prove itself, even if every bit left decoded well: later readings win
// only by more.
struct Bound {
    int64_t toBeat;  // the best one's longest clean stretch, or -1
    int64_t endBit;
    bool Hopeless(const Evidence& e, const FaxDecoder& d) const {
        const int64_t left = endBit - d.BitAddress();
        return std::max(e.longestClean, e.cleanRun + left) <= toBeat || !e.MayProve(left);
    }
};

// Run lists for one line at a time. Judging counts pixels and draws
// none: the writer stays parked.
struct LineScratch {
    uint8_t row[1] = {};
    RowWriter writer;
    RunList current;
    RunList reference;
    // The changes of the last good line, and room for the next's.
    std::vector<uint32_t> before;
    std::vector<uint32_t> changes;

    bool Allocate(int32_t width, bool runLists) {
        return !runLists || (current.Allocate(width) && reference.Allocate(width));
    }
    void StartLine() {
        writer.Point(row, 0, 0);
        writer.Park();
        current.Clear();
    }
};

FaxDecoder DecoderOver(const uint8_t* data, int32_t size, int32_t limit, uint8_t bitOrder) {
    FaxDecoder d;
    d.Init(data, std::min(size, limit), bitOrder, kCodingG3OneD, kWhiteIsOne);
    return d;
}

std::vector<uint8_t> Orders(const GuessSettings& s) {
    if (s.bitOrder == kMsbFirst || s.bitOrder == kLsbFirst) return {s.bitOrder};
    return {kMsbFirst, kLsbFirst};
}

// --- evidence ---

Evidence JudgeOneD(FaxDecoder& d, int32_t width, const Bound& bound) {
    Evidence e;
    LineScratch s;
    if (!s.Allocate(width, true) || d.FindEol() < 0) return e;
    d.width = width;
    for (;;) {
        if (bound.Hopeless(e, d)) return {};
        const int64_t from = d.BitAddress();
        s.StartLine();
        const int result = d.DecodeMhLine(s.writer, &s.current);
        const int64_t taken = d.BitAddress() - from;
        if (result == kLineOutOfData) break;
        if (result == width || result == kLineEndOfData) {
            CountGoodLine(e, taken, s.current, s.before, s.changes);
            if (result == kLineEndOfData) break;
            continue;
        }
        if (result == 0) continue;  // an EOL alone, as in RTC
        e.Bad(taken);
        if (result == kLineInvalidCode) {
            const int64_t lost = d.BitAddress();
            if (d.FindEol() < 0) break;
            e.Bad(d.BitAddress() - lost);
        }
    }
    return e;
}

Evidence JudgeTwoD(FaxDecoder& d, int32_t width, const Bound& bound) {
    Evidence e;
    LineScratch s;
    if (!s.Allocate(width, true) || !d.SkipToOneDLine()) return e;
    d.width = width;
    int tag = 1;
    for (;;) {
        if (bound.Hopeless(e, d)) return {};
        const int64_t from = d.BitAddress();
        s.StartLine();
        const int result =
            tag == 1 ? d.DecodeMhLine(s.writer, &s.current) : d.Decode2dLine(s.writer, s.current, s.reference);
        const int64_t taken = d.BitAddress() - from;
        if (result == kLineOutOfData) break;
        if (result == width || result == kLineEndOfData) {
            CountGoodLine(e, taken, s.current, s.before, s.changes);
            if (result == kLineEndOfData) break;
            s.reference.CopyFrom(s.current);
            tag = d.ReadBits(1);
            if (tag < 0) break;
            continue;
        }
        if (result == 0) {
            tag = d.ReadBits(1);
            if (tag < 0) break;
            continue;
        }
        e.Bad(taken);
        const int64_t lost = d.BitAddress();
        if (!d.SkipToOneDLine()) break;
        e.Bad(d.BitAddress() - lost);
        tag = 1;
    }
    return e;
}

// Seams between pages are not damage: the lines after one are judged on.
Evidence JudgeGroupFour(FaxDecoder& d, int32_t width, const Bound& bound) {
    Evidence e;
    LineScratch s;
    SeamProbe seams;
    if (!s.Allocate(width, true) || !seams.Allocate(width)) return e;
    d.width = width;
    s.reference.SetAllWhite(width);
    for (;;) {
        if (bound.Hopeless(e, d)) return {};
        const int64_t from = d.BitAddress();
        s.StartLine();
        int32_t total = 0;
        const int result = d.DecodeG4Line(s.writer, s.current, s.reference, total);
        const int64_t taken = d.BitAddress() - from;
        if (result == kLineOutOfData) break;
        if (result == kLineUnexpectedEol) {
            s.reference.SetAllWhite(width);
            continue;
        }
        if (result != kLineInvalidCode && total == width) {
            CountGoodLine(e, taken, s.current, s.before, s.changes);
            if (result == kLineEndOfData) break;
            s.reference.CopyFrom(s.current);
            continue;
        }
        if (result == kLineEndOfData) {
            e.Bad(taken);
            break;
        }
        if (const int64_t page = seams.PageStartAfter(d, from, d.BitAddress()); page >= 0) {
            d.SeekToBit(page);
            s.reference.SetAllWhite(width);
            continue;
        }
        e.Bad(taken);
        const int64_t lost = d.BitAddress();
        if (d.FindFlag(2) < 0) break;
        e.Bad(std::max<int64_t>(d.BitAddress() - lost, 0));
        s.reference.SetAllWhite(width);
    }
    return e;
}

// --- the search ---

class Search {
public:
    Search(const uint8_t* data, int32_t size, const GuessSettings& settings)
        : data_(data), size_(size), settings_(settings) {}

    // Standard widths come first in the list, so a non-standard reading
    // wins only on better evidence; but a Group 4 width the user named
    // (MinWidth, when it is not standard) comes before them: Group 4 lines
    // whose ink stays left of the edge end exactly at any wider width, and
    // the user's word decides that tie.
    CodingGuess Run() {
        for (uint16_t threshold = std::max<uint16_t>(settings_.threshold, 1);; threshold /= 2) {
            std::vector<Candidate> passed = Trials(true, threshold);
            if (settings_.nonStandardWidth) {
                std::vector<Candidate> more = Trials(false, threshold);
                auto named = std::stable_partition(more.begin(), more.end(),
                                                   [](const Candidate& c) { return c.coding == kCodingG4; });
                passed.insert(passed.begin(), more.begin(), named);
                passed.insert(passed.end(), named, more.end());
            }
            CodingGuess guess = Best(passed, threshold < settings_.threshold);
            if (guess.found) {
                guess.threshold = threshold;
                guess.lowConfidence = threshold < settings_.threshold;
                return guess;
            }
            if (!settings_.lowerThresholds || threshold / 2 < kLowestThreshold) break;
        }
        return {};
    }

private:
    std::vector<Candidate> Trials(bool standard, uint16_t threshold) {
        std::vector<Candidate> passed;
        for (uint8_t order : Orders(settings_)) {
            if (settings_.groupThree) OneDTrial(standard, threshold, order, passed);
        }
        for (uint8_t order : Orders(settings_)) {
            if (settings_.groupThree) TwoDTrial(standard, threshold, order, passed);
        }
        if (!settings_.groupFour) return passed;
        if (standard) {
            for (int32_t width : kWidthsNarrowFirst) {
                for (uint8_t order : Orders(settings_)) GroupFourTrial(width, threshold, order, passed);
            }
        } else if (!IsStandardWidth(settings_.minWidth)) {
            for (uint8_t order : Orders(settings_)) GroupFourTrial(settings_.minWidth, threshold, order, passed);
        }
        return passed;
    }

    void OneDTrial(bool standard, uint16_t threshold, uint8_t order, std::vector<Candidate>& passed) {
        FaxDecoder d = DecoderOver(data_, size_, kGroupThreeTrialBytes, order);
        const int result = standard ? DetectMhStandard(d, order, threshold)
                                    : DetectMhNonStandard(d, order, threshold, settings_.minWidth);
        if (result == kDetectAccepted && IsAcceptablePageSize(d.width, 1)) {
            passed.push_back({kCodingG3OneD, d.width, order, 0});
        }
    }

    void TwoDTrial(bool standard, uint16_t threshold, uint8_t order, std::vector<Candidate>& passed) {
        FaxDecoder d = DecoderOver(data_, size_, kGroupThreeTrialBytes, order);
        const int result = standard ? Detect2dStandard(d, order, threshold)
                                    : Detect2dNonStandard(d, order, threshold, settings_.minWidth);
        if (result == kDetectAccepted && IsAcceptablePageSize(d.width, 1)) {
            passed.push_back({kCodingG3TwoD, d.width, order, 0});
        }
    }

    // The trial from the stream's first line, not from the first flag run
    // anywhere in it: that may lie far down the page.
    void GroupFourTrial(int32_t width, uint16_t threshold, uint8_t order, std::vector<Candidate>& passed) {
        FaxDecoder d = GroupFourDecoder(kGroupFourTrialBytes, order);
        if (CountG4Lines(d, width, threshold, kMostBadGroupFourLines) == kDetectAccepted) {
            passed.push_back({kCodingG4, width, order, GroupFourStart(order)});
        }
    }

    FaxDecoder GroupFourDecoder(int32_t limit, uint8_t order) const {
        FaxDecoder d;
        d.InitG4(data_, std::min(size_, limit), order, kG4NoOptions, kWhiteIsOne, settings_.flagNum);
        d.SetNoFlags(settings_.noFlags ? 1 : 0);
        d.uncompressedMode = 0;  // as the raw stream is read (RawStream.cpp)
        d.position = GroupFourStart(order);
        d.ReadByte(false);
        return d;
    }

    // Group 4 lines start at the first byte, or after the flag run the
    // stream starts with when its pages are flagged (FlagRunBetweenPages).
    int32_t GroupFourStart(uint8_t order) const {
        if (settings_.noFlags) return 0;
        return FlagRunBetweenPages(data_, size_, order, settings_.flagNum);
    }

    Evidence Judge(const Candidate& c, int64_t toBeat) const {
        const Bound bound{toBeat, int64_t{std::min(size_, kEvidenceBytes)} * 8};
        if (c.coding == kCodingG4) {
            // Judged as if without flag runs, whatever the settings: where
            // a flag run would let the decoding skip ahead, the readings
            // would be judged on different stretches of the data.
            FaxDecoder d = GroupFourDecoder(kEvidenceBytes, c.bitOrder);
            d.SetNoFlags(1);
            return JudgeGroupFour(d, c.width, bound);
        }
        FaxDecoder d = DecoderOver(data_, size_, kEvidenceBytes, c.bitOrder);
        return c.coding == kCodingG3OneD ? JudgeOneD(d, c.width, bound) : JudgeTwoD(d, c.width, bound);
    }

    // A wider reading reads a narrower one's lines alike, but for those
    // with ink past the narrower width; and it may read on through damage
    // where the narrower breaks off, for a while, since a line that overruns
    // the narrower width can end at the wider. So it wins only where it
    // reads clean to the end of the stretch judged, or by a quarter more.
    static bool Beats(const Candidate& c, const Evidence& e, const CodingGuess& best) {
        if (e.longestClean <= best.evidence) return false;
        if (c.coding != best.coding || c.width <= best.width) return true;
        return e.EndsClean() || e.longestClean - best.evidence >= best.evidence / 4;
    }

    // Candidates come in the order of preference, so the first of the
    // best scores wins a tie.
    CodingGuess Best(const std::vector<Candidate>& passed, bool lowered) const {
        CodingGuess best;
        for (const Candidate& c : passed) {
            const Evidence e = Judge(c, best.found ? best.evidence : -1);
            if (!e.Proves(lowered)) continue;
            if (best.found && !Beats(c, e, best)) continue;
            best.found = true;
            best.coding = c.coding;
            best.width = c.width;
            best.bitOrder = c.bitOrder;
            best.start = c.start;
            best.evidence = e.longestClean;
        }
        return best;
    }

    const uint8_t* data_;
    int32_t size_;
    GuessSettings settings_;
};

}  // namespace

int32_t FlagRunBetweenPages(const uint8_t* data, int32_t size, uint8_t bitOrder, uint8_t flagNum) {
    if (data == nullptr || size <= 0) return 0;
    const int32_t needed = std::max<int32_t>(flagNum - 1, 1);
    const bool lsb = bitOrder == kLsbFirst;
    auto byteAt = [&](int32_t i) -> uint32_t { return lsb ? kBitReversal[data[i]] : data[i]; };
    // A run of 0xFF from `at`: its length when a line begins right after
    // it (a 0 bit first), else 0.
    auto runAt = [&](int32_t at) -> int32_t {
        int32_t end = at;
        while (end < size && data[end] == 0xFF) ++end;
        if (end - at < needed || end >= size || (byteAt(end) & 0x80) != 0) return 0;
        return end - at;
    };
    const int32_t leading = runAt(0);
    if (leading == 0) return 0;
    // Every run after an EOFB (two EOLs and fill to a byte) must be as
    // long as the leading one, and there must be one.
    constexpr uint32_t kEofb = 0x001001;  // 000000000001 000000000001
    int pages = 0;
    for (int32_t at = leading + 1; at < size; ++at) {
        if (data[at] != 0xFF || data[at - 1] == 0xFF || at < 4) continue;
        uint32_t before = (byteAt(at - 4) << 24) | (byteAt(at - 3) << 16) | (byteAt(at - 2) << 8) | byteAt(at - 1);
        int fill = 0;
        while (fill < 7 && (before & 1) == 0) {
            before >>= 1;
            ++fill;
        }
        if ((before & 0xFFFFFF) != kEofb) continue;
        if (runAt(at) != leading) return 0;
        ++pages;
    }
    return pages > 0 ? leading : 0;
}

CodingGuess GuessCoding(const uint8_t* data, int32_t size, const GuessSettings& settings) {
    if (data == nullptr || size <= 0) return {};
    return Search(data, size, settings).Run();
}

}  // namespace quillon
