#include "codec/Detection.h"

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
    void StartLine() {
        writer.Start(row.data(), kWidestStandardWidth, static_cast<uint32_t>(row.size()));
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

bool SameRuns(const RunList& a, const RunList& b) {
    return a.size == b.size && std::equal(a.items.begin(), a.items.begin() + a.size, b.items.begin());
}

bool IsCandidateWidth(int width, int16_t minimum) {
    return width > minimum && width <= kWidestNonStandardWidth;
}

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
    if (!s.AllocateRunLists(kWidestNonStandardWidth)) return kDetectNoMemory;
    int candidate = -1;
    int count = 0;
    while (count < threshold) {
        s.StartLine();
        const int result = d.DecodeMhLine(s.writer, &s.current);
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
            // A repeat of the line before proves no width: runs of blank
            // 2D lines or of fill read as 1D give one made-up width again
            // and again. Such lines neither count nor break the run.
            if (!SameRuns(s.current, s.reference)) ++count;
            s.reference.CopyFrom(s.current);
            continue;
        }
        if (candidate > 0 && d.FindEol() < 0) return kDetectRejected;
        s.reference.CopyFrom(s.current);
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
            // As in the 1D trial, a repeated line proves nothing.
            if (!SameRuns(s.current, s.reference)) ++count;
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
    threshold = AtLeastOne(threshold);
    if (width <= 0 || width > kWidestNonStandardWidth) return kDetectRejected;
    d.width = width;
    d.flagNum = flagCount;
    TrialScratch s;
    if (!s.AllocateRunLists(width)) return kDetectNoMemory;
    s.reference.SetAllWhite(width);
    if (d.FindFlag(0) < 0) return kDetectRejected;
    // A line that repeats the one before it is coded as V0 codes alone,
    // 1 bits, and a run of such lines is 0xFF bytes, which read the same in
    // either bit order: they are decoded but neither count nor break a
    // run, or blank margins and straight rules would pass for any order.
    int count = 0;
    while (count < threshold) {
        s.StartLine();
        int32_t total = 0;
        const int result = d.DecodeG4Line(s.writer, s.current, s.reference, total);
        if (result == kLineOutOfData) return kDetectRejected;
        if (result != kLineInvalidCode && result != kLineUnexpectedEol && total == width) {
            if (!SameRuns(s.current, s.reference)) ++count;
            s.reference.CopyFrom(s.current);
            continue;
        }
        if (d.FindFlag(1) < 0) return kDetectRejected;
        s.reference.SetAllWhite(width);
        count = 0;
    }
    return kDetectAccepted;
}

int DetectG3Coding(FaxDecoder& d, DetectionRecord& record) {
    struct Step {
        int kind;  // 0 MH standard, 1 MH non-standard, 2 2D standard, 3 2D non-standard
        uint8_t bitOrder;
        uint8_t coding;
    };
    static constexpr Step kSteps[] = {
        {0, kMsbFirst, kCodingG3OneD}, {0, kLsbFirst, kCodingG3OneD}, {1, kMsbFirst, kCodingG3OneD},
        {1, kLsbFirst, kCodingG3OneD}, {2, kMsbFirst, kCodingG3TwoD}, {2, kLsbFirst, kCodingG3TwoD},
        {3, kMsbFirst, kCodingG3TwoD}, {3, kLsbFirst, kCodingG3TwoD},
    };
    constexpr int16_t kMinimum = 1728;
    for (const Step& step : kSteps) {
        int result = kDetectRejected;
        switch (step.kind) {
            case 0: result = DetectMhStandard(d, step.bitOrder, record.threshold); break;
            case 1: result = DetectMhNonStandard(d, step.bitOrder, record.threshold, kMinimum); break;
            case 2: result = Detect2dStandard(d, step.bitOrder, record.threshold); break;
            default: result = Detect2dNonStandard(d, step.bitOrder, record.threshold, kMinimum); break;
        }
        if (result == kDetectAccepted && d.width > 0) {
            record.bitOrder = d.bitOrder;
            record.width = d.width;
            record.coding = step.coding;
            return 0;
        }
    }
    return -1;
}

int DetectG4Width(FaxDecoder& d, DetectionRecord& record) {
    for (int32_t width : StandardWidths) {
        for (uint8_t order : {kMsbFirst, kLsbFirst}) {
            if (DetectG4AtWidth(d, order, width, record.threshold, record.flagCount) != kDetectAccepted) continue;
            record.start = d.mark;
            record.width = width;
            record.bitOrder = order;
            record.coding = kCodingG4;
            return 0;
        }
    }
    return -1;
}

}  // namespace quillon
