#include "codec/Detection.h"

#include "codec/CodingGuess.h"
#include "codec/RunList.h"

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// What one trial needs: a row wide enough for the widest standard width
// and, for two-dimensional trials, two run lists of that width.
struct TrialScratch {
    std::array<uint8_t, (kWidestStandardWidth + 7) / 8> row{};
    RowWriter writer;
    RunList current;
    RunList reference;

    // Run lists for lines of `width` (at least the widest standard one);
    // the row itself stays at the widest standard width and drops the rest.
    bool AllocateRunLists(int32_t width = kWidestStandardWidth) {
        const int32_t runs = std::max(width, kWidestStandardWidth);
        return current.Allocate(runs) && reference.Allocate(runs);
    }
    // Trials count pixels and look at no row: the writer is parked, so
    // that a line costs its codes alone.
    void StartLine() {
        writer.Point(row.data(), kWidestStandardWidth, static_cast<uint32_t>(row.size()));
        writer.Park();
        current.Clear();
    }
};

// Leaves the decoder at the start of its data, whatever the trial did.
struct RewindAtEnd {
    FaxDecoder& decoder;
    ~RewindAtEnd() { decoder.Rewind(decoder.data, decoder.size); }
};

void StartTrial(FaxDecoder& d, uint8_t bitOrder) {
    d.SetBitOrder(bitOrder);
    d.Rewind(d.data, d.size);  // the current byte is read again in the new order
}

uint16_t AtLeastOne(uint16_t threshold) { return std::max<uint16_t>(threshold, 1); }

int DecodeTaggedLine(FaxDecoder& d, TrialScratch& s, int tag) {
    s.StartLine();
    return tag == 1 ? d.DecodeMhLine(s.writer, &s.current) : d.Decode2dLine(s.writer, s.current, s.reference);
}

bool IsCandidateWidth(int width, int16_t minimum) { return width > minimum && width <= kWidestNonStandardWidth; }

}  // namespace

int DetectMhStandard(FaxDecoder& d, uint8_t bitOrder, uint16_t threshold) {
    RewindAtEnd rewind{d};
    StartTrial(d, bitOrder);
    threshold = AtLeastOne(threshold);
    d.width = -1;
    if (d.FindEol() < 0) return kDetectRejected;
    TrialScratch s;
    int count = 0;
    while (count < threshold) {
        s.StartLine();
        const int result = d.DecodeMhLine(s.writer, nullptr);
        if (result == kLineOutOfData) return kDetectRejected;
        if (result >= 0 && IsStandardWidth(result)) {
            if (result == d.width) {
                ++count;
            } else {
                d.width = result;
                count = 1;
            }
            continue;
        }
        // An invalid code, another width, an empty line: the next EOL.
        if (d.FindEol() < 0) return kDetectRejected;
        count = 0;
    }
    return kDetectAccepted;
}

int DetectMhNonStandard(FaxDecoder& d, uint8_t bitOrder, uint16_t threshold, int16_t minimum) {
    RewindAtEnd rewind{d};
    StartTrial(d, bitOrder);
    threshold = AtLeastOne(threshold);
    if (d.FindEol() < 0) return kDetectRejected;
    TrialScratch s;
    int candidate = -1;
    int count = 0;
    while (count < threshold) {
        s.StartLine();
        const int result = d.DecodeMhLine(s.writer, nullptr);
        // Data that ends right after a line ends the trial too: read again,
        // it would end there again.
        if (result == kLineOutOfData || result == kLineEndOfData) return kDetectRejected;
        if (result == kLineInvalidCode) {
            if (d.FindEol() < 0) return kDetectRejected;
            count = 0;
            candidate = -1;
            continue;
        }
        // Narrow lines (empty ones included) neither count nor break a run.
        if (!IsCandidateWidth(result, minimum)) continue;
        if (result == candidate) {
            ++count;
            continue;
        }
        if (candidate > 0 && d.FindEol() < 0) return kDetectRejected;
        candidate = result;
        count = 1;
    }
    d.width = candidate;
    return kDetectAccepted;
}

int Detect2dStandard(FaxDecoder& d, uint8_t bitOrder, uint16_t threshold) {
    RewindAtEnd rewind{d};
    StartTrial(d, bitOrder);
    threshold = AtLeastOne(threshold);
    d.width = kWidestStandardWidth;
    TrialScratch s;
    if (!s.AllocateRunLists()) return kDetectNoMemory;
    if (!d.SkipToOneDLine()) return kDetectRejected;
    int tag = 1;
    int count = 0;
    while (count < threshold) {
        const int result = DecodeTaggedLine(d, s, tag);
        if (result == kLineOutOfData) return kDetectRejected;
        if (result >= 0 && result <= kWidestStandardWidth && IsStandardWidth(result)) {
            if (result == d.width) {
                ++count;
            } else {
                d.width = result;
                count = 1;
            }
            s.reference.CopyFrom(s.current);
            tag = d.ReadBits(1);
            continue;
        }
        if (!d.SkipToOneDLine()) return kDetectRejected;
        tag = 1;
        count = 0;
    }
    return kDetectAccepted;
}

int Detect2dNonStandard(FaxDecoder& d, uint8_t bitOrder, uint16_t threshold, int16_t minimum) {
    RewindAtEnd rewind{d};
    StartTrial(d, bitOrder);
    threshold = AtLeastOne(threshold);
    d.width = kWidestStandardWidth;
    TrialScratch s;
    if (!s.AllocateRunLists()) return kDetectNoMemory;
    if (!d.SkipToOneDLine()) return kDetectRejected;
    int tag = 1;
    int candidate = -1;
    int count = 0;
    while (count < threshold) {
        const int result = DecodeTaggedLine(d, s, tag);
        if (result == kLineOutOfData) return kDetectRejected;
        if (result == kLineInvalidCode || result > kWidestStandardWidth) {
            if (!d.SkipToOneDLine()) return kDetectRejected;
            tag = 1;
            count = 0;
            candidate = -1;
            continue;
        }
        if (!IsCandidateWidth(result, minimum)) {
            tag = d.ReadBits(1);
            continue;
        }
        if (result == candidate) {
            ++count;
            s.reference.CopyFrom(s.current);
            tag = d.ReadBits(1);
            continue;
        }
        if (candidate > 0) {
            if (!d.SkipToOneDLine()) return kDetectRejected;
            tag = 1;
        } else {
            s.reference.CopyFrom(s.current);
            tag = d.ReadBits(1);
        }
        candidate = result;
        d.width = result;
        count = 1;
    }
    d.width = candidate;
    return kDetectAccepted;
}

int DetectG4AtWidth(FaxDecoder& d, uint8_t bitOrder, int32_t width, uint16_t threshold, uint8_t flagCount) {
    RewindAtEnd rewind{d};
    StartTrial(d, bitOrder);
    if (width <= 0 || width > kWidestNonStandardWidth) return kDetectRejected;
    d.flagNum = flagCount;
    if (d.FindFlag(0) < 0) return kDetectRejected;
    return CountG4Lines(d, width, threshold, 0);
}

int CountG4Lines(FaxDecoder& d, int32_t width, uint16_t threshold, int maxBadLines) {
    threshold = AtLeastOne(threshold);
    if (width <= 0 || width > kWidestNonStandardWidth) return kDetectRejected;
    d.width = width;
    TrialScratch s;
    if (!s.AllocateRunLists(width)) return kDetectNoMemory;
    s.reference.SetAllWhite(width);
    // Blank lines count too: a line that repeats the one before is a V0
    // code alone and proves little about the width or the bit order, but
    // a blank cover sheet is made of nothing else. Which of the widths and
    // orders that pass here is right is for the evidence of the lines
    // after them to tell (CodingGuess.h).
    int count = 0;
    int badLines = 0;
    while (count < threshold) {
        s.StartLine();
        int32_t total = 0;
        const int result = d.DecodeG4Line(s.writer, s.current, s.reference, total);
        if (result == kLineOutOfData) return kDetectRejected;
        if (result != kLineInvalidCode && result != kLineUnexpectedEol && total == width) {
            ++count;
            s.reference.CopyFrom(s.current);
            continue;
        }
        if (maxBadLines > 0 && ++badLines >= maxBadLines) return kDetectRejected;
        if (d.FindFlag(1) < 0) return kDetectRejected;
        s.reference.SetAllWhite(width);
        count = 0;
    }
    return kDetectAccepted;
}

// The in-memory drivers weigh every reading that passes by its evidence
// (CodingGuess.h) instead of taking the first to pass.
int DetectG3Coding(FaxDecoder& d, DetectionRecord& record) {
    GuessSettings settings;
    settings.threshold = record.threshold;
    settings.groupFour = false;
    const CodingGuess guess = GuessCoding(d.data, d.size, settings);
    if (!guess.found) return -1;
    StartTrial(d, guess.bitOrder);
    d.width = guess.width;
    record.bitOrder = guess.bitOrder;
    record.width = guess.width;
    record.coding = guess.coding;
    return 0;
}

int DetectG4Width(FaxDecoder& d, DetectionRecord& record) {
    GuessSettings settings;
    settings.threshold = record.threshold;
    settings.flagNum = record.flagCount;
    settings.noFlags = d.noFlags != 0;
    settings.nonStandardWidth = false;
    settings.groupThree = false;
    const CodingGuess guess = GuessCoding(d.data, d.size, settings);
    if (!guess.found) return -1;
    StartTrial(d, guess.bitOrder);
    d.width = guess.width;
    record.start = guess.start;
    record.width = guess.width;
    record.bitOrder = guess.bitOrder;
    record.coding = kCodingG4;
    return 0;
}

}  // namespace quillon
