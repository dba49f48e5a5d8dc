// Code lookup and the one-line decoders: an EOL-terminated 1D line, an
// EOL-terminated 2D (MR) line, and a Group 4 (MMR) line.
#include <algorithm>
#include <climits>

#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

// Runs and positions are kept in 64 bits while a line is decoded, since
// damaged data may chain make-up codes without end; what leaves a line
// decoder is clamped to 32 bits.
int ClampCount(int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); }
uint32_t ClampRun(int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, INT_MAX)); }

// Where a line decoder stands on the reference line: b1 and the number of
// reference runs consumed to reach it.
struct ReferenceCursor {
    RunList& line;
    int64_t b1 = 0;

    ReferenceCursor(RunList& reference, int32_t width) : line(reference) {
        // An empty reference (a 2D line before any good line) reads as one
        // white run across the page.
        if (line.size > 0) {
            b1 = line.items[0];
            line.cursor = 1;
        } else {
            b1 = width;
            line.cursor = 0;
        }
    }

    // Makes b1 the first change after a0 whose colour differs from `colour`.
    void Advance(int64_t a0, int colour, int32_t width) {
        while (b1 < width && b1 <= a0 && line.cursor < line.size) b1 += line.items[line.cursor++];
        if (line.cursor < line.size && static_cast<int>(line.cursor % 2) == colour) {
            b1 += line.items[line.cursor++];
        }
    }

    // After a left vertical mode a1 may lie before b1's predecessor; step
    // back so that Advance can find the change that follows a1.
    void MoveBackTo(int64_t a1) {
        if (a1 < 0) {
            line.cursor = 0;
            b1 = 0;
            return;
        }
        while (b1 > a1) {
            if (line.cursor > 0) {
                --line.cursor;
                b1 -= line.items[line.cursor];
            } else {
                b1 = 0;
            }
        }
    }

    // b2 for a pass mode: the change after b1.
    int64_t PassTarget(int32_t width) {
        if (line.cursor < line.size) return b1 + line.items[line.cursor++];
        b1 = width;
        return width;
    }
};

constexpr int kVerticalOffset[7] = {0, 1, 2, 3, -1, -2, -3};

}  // namespace

int FaxDecoder::ReadLeaf(const CodeTree& tree) {
    int bits = ReadBits(tree.firstBits);
    if (bits < 0) return bits;
    uint8_t node = tree.nodes[bits];
    while (!IsLeaf(node)) {
        if (node & 2) {
            bits = ReadBits(2);
            if (bits < 0) return bits;
            node = tree.nodes[node - 2 + bits];
        } else {
            bits = ReadBits(1);
            if (bits < 0) return bits;
            node = tree.nodes[node + bits];
        }
    }
    return node;
}

int FaxDecoder::ReadRunCode(int colour) {
    const int leaf = ReadLeaf(colour == kWhite ? kWhiteTree : kBlackTree);
    if (leaf < 0) return kLineOutOfData;
    switch (leaf) {
        case kLeafInvalid: return kLineInvalidCode;
        case kLeafEol: return kLineUnexpectedEol;
        case kLeafEolPlus0:
        case kLeafEolPlus1: UnreadBits(1); return kLineUnexpectedEol;
        default: break;
    }
    return IsMakeUpLeaf(leaf) ? LeafValue(leaf) * 64 : LeafValue(leaf);
}

int FaxDecoder::ReadModeCode() {
    const int leaf = ReadLeaf(kModeTree);
    if (leaf < 0) return kLineOutOfData;
    switch (leaf) {
        case kLeafInvalid: return kLineInvalidCode;
        case kLeafEol: return kLineUnexpectedEol;
        case kLeafEolPlus0:
        case kLeafEolPlus1: UnreadBits(1); return kLineUnexpectedEol;
        default: break;
    }
    return LeafValue(leaf);
}

// A horizontal-mode run: make-up codes followed by one terminating code of
// the same colour. Any failure is the run's result.
int FaxDecoder::ReadHorizontalRun(int colour) {
    int64_t length = 0;
    for (;;) {
        const int code = ReadRunCode(colour);
        if (code < 0) return code;
        length += code;
        if (code <= 63) return ClampCount(length);
    }
}

int FaxDecoder::WriteRun(RowWriter& writer, RunList* list, uint32_t run, int colour) {
    if (list != nullptr) list->Append(run);
    return writer.PutRun(run, colour ^ pixelSense);
}

int FaxDecoder::DecodeMhLine(RowWriter& writer, RunList* current) {
    int colour = kWhite;
    int64_t pending = 0;
    int64_t total = 0;
    for (;;) {
        const int code = ReadRunCode(colour);
        if (code == kLineOutOfData) return total == width ? kLineEndOfData : kLineOutOfData;
        if (code == kLineInvalidCode) return kLineInvalidCode;
        if (code == kLineUnexpectedEol) return ClampCount(total);
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        WriteRun(writer, current, ClampRun(run), colour);
        total += run;
        pending = 0;
        colour ^= 1;
    }
}

int FaxDecoder::Decode2dLine(RowWriter& writer, RunList& current, RunList& reference) {
    int64_t total = 0;
    return DecodeTwoDimensional(writer, current, reference, false, total);
}

int FaxDecoder::DecodeG4Line(RowWriter& writer, RunList& current, RunList& reference,
                             int32_t& totalOut) {
    int64_t total = 0;
    const int result = DecodeTwoDimensional(writer, current, reference, true, total);
    totalOut = ClampCount(total);
    return result;
}

// One MR (Group 3 2D) line, or with `g4` one MMR line. The two differ only
// in how a line ends: MR lines end at their EOL; MMR lines end as soon as
// a0 reaches the width, and an EOL inside them is an error.
int FaxDecoder::DecodeTwoDimensional(RowWriter& writer, RunList& current, RunList& reference,
                                     bool g4, int64_t& total) {
    ReferenceCursor ref(reference, width);
    int64_t a0 = 0;
    int64_t pending = 0;
    int colour = kWhite;
    total = 0;

    auto emit = [&](int64_t run) -> bool {
        // A change before a0 happens only in damaged data: drop the line.
        if (run < 0) return false;
        WriteRun(writer, &current, ClampRun(run), colour);
        total += run;
        pending = 0;
        colour ^= 1;
        return true;
    };

    for (;;) {
        const int mode = ReadModeCode();
        if (mode == kLineOutOfData) return total == width ? kLineEndOfData : kLineOutOfData;
        if (mode == kLineUnexpectedEol) return g4 ? kLineUnexpectedEol : ClampCount(total);
        if (mode < 0 || mode > t4::kModePass) return kLineInvalidCode;

        if (mode == t4::kModePass) {
            const int64_t b2 = ref.PassTarget(width);
            if (b2 < a0) return kLineInvalidCode;
            pending += b2 - a0;
            a0 = b2;
            ref.b1 = b2;
            ref.Advance(b2, colour, width);
            continue;
        }
        if (mode == t4::kModeHorizontal) {
            for (int i = 0; i < 2; ++i) {
                const int length = ReadHorizontalRun(colour);
                if (length < 0) return length;
                if (!emit(pending + length)) return kLineInvalidCode;
                a0 += length;
            }
        } else {
            const int k = kVerticalOffset[mode];
            const int64_t a1 = ref.b1 + k;
            if (k < 0) ref.MoveBackTo(a1);
            if (!emit(pending + (a1 - a0))) return kLineInvalidCode;
            a0 = a1;
        }
        ref.Advance(a0, colour, width);
        if (g4 && a0 >= width) return ClampCount(total);
    }
}

}  // namespace quillon
