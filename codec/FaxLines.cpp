// Code lookup and the one-line decoders: an EOL-terminated 1D line, an
// EOL-terminated 2D (MR) line, and a Group 4 (MMR) line.
#include <algorithm>
#include <climits>

#include "codec/CodeReaders.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

// Runs and positions are kept in 64 bits while a line is decoded, since
// damaged data may chain make-up codes without end; what leaves a line
// decoder is clamped to 32 bits.
int ClampCount(int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); }
uint32_t ClampRun(int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, INT_MAX)); }

// Where a line decoder stands on the reference line: b1 and the number of
// reference runs consumed to reach it. The cursor works on its own copy of
// the list's extent, so that it stays in registers while rows are written;
// Finish hands the position back.
struct ReferenceCursor {
    const uint32_t* items;
    uint32_t size;
    uint32_t cursor = 0;
    int64_t b1 = 0;

    ReferenceCursor(const RunList& reference, int32_t width)
        : items(reference.items.data()), size(reference.size) {
        // An empty reference (a 2D line before any good line) reads as one
        // white run across the page.
        if (size > 0) {
            b1 = items[0];
            cursor = 1;
        } else {
            b1 = width;
        }
    }
    void Finish(RunList& reference) const { reference.cursor = cursor; }

    // Makes b1 the first change after a0 whose colour differs from `colour`.
    void Advance(int64_t a0, int colour, int32_t width) {
        while (b1 < width && b1 <= a0 && cursor < size) b1 += items[cursor++];
        if (cursor < size && static_cast<int>(cursor % 2) == colour) b1 += items[cursor++];
    }

    // After a left vertical mode a1 may lie before b1's predecessor; step
    // back so that Advance can find the change that follows a1.
    void MoveBackTo(int64_t a1) {
        if (a1 < 0) {
            cursor = 0;
            b1 = 0;
            return;
        }
        while (b1 > a1) {
            if (cursor > 0) {
                --cursor;
                b1 -= items[cursor];
            } else {
                b1 = 0;
            }
        }
    }

    // b2 for a pass mode: the change after b1.
    int64_t PassTarget(int32_t width) {
        if (cursor < size) return b1 + items[cursor++];
        b1 = width;
        return width;
    }
};

// The runs of the line being decoded and the row they are drawn into.
// While the line is decoded its runs only go into the run list; the row is
// drawn from the list when the line is done, in a loop of its own. Without
// a list, or once the list is full, runs are drawn as they come. Either
// way the row ends as drawing each run in turn would leave it.
class LineOutput {
public:
    LineOutput(RowWriter& writer, RunList* list, int pixelSense)
        : writer_(writer), list_(list), row_(writer), sense_(pixelSense) {
        if (list != nullptr) {
            items_ = list->items.data();
            size_ = list->size;
            capacity_ = list->capacity;
        }
        // Deferred drawing takes the colours from the runs' places in the
        // list, which holds only when the list starts empty.
        deferred_ = list != nullptr && size_ == 0;
    }
    ~LineOutput() {
        if (deferred_) DrawListed();
        writer_ = row_;
        if (list_ != nullptr) list_->size = size_;
    }
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    void Write(uint32_t run, int colour) {
        if (size_ < capacity_) {
            items_[size_++] = run;
            if (deferred_) return;
        } else if (deferred_) {
            DrawListed();
        }
        row_.PutRun(run, colour ^ sense_);
    }

private:
    void DrawListed() {
        deferred_ = false;
        for (uint32_t i = 0; i < size_; ++i) row_.PutRun(items_[i], static_cast<int>(i & 1) ^ sense_);
    }

    RowWriter& writer_;
    RunList* list_;
    RowWriter row_;
    uint32_t* items_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    int sense_;
    bool deferred_ = false;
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

namespace {

// A horizontal-mode run: make-up codes followed by one terminating code of
// the same colour. Any failure is the run's result.
template <class Codes>
int ReadHorizontalRun(Codes& codes, int colour) {
    int64_t length = 0;
    for (;;) {
        const int code = codes.Run(colour);
        if (code < 0) return code;
        length += code;
        if (code <= 63) return ClampCount(length);
    }
}

template <class Codes>
int DecodeMh(FaxDecoder& d, RowWriter& writer, RunList* current) {
    Codes codes(d);
    LineOutput out(writer, current, d.pixelSense);
    const int32_t width = d.width;
    int colour = kWhite;
    int64_t pending = 0;
    int64_t total = 0;
    for (;;) {
        const int code = codes.Run(colour);
        if (code == kLineOutOfData) return total == width ? kLineEndOfData : kLineOutOfData;
        if (code == kLineInvalidCode) return kLineInvalidCode;
        if (code == kLineUnexpectedEol) return ClampCount(total);
        if (code > 63) {
            pending += code;
            continue;
        }
        const int64_t run = pending + code;
        out.Write(ClampRun(run), colour);
        total += run;
        pending = 0;
        colour ^= 1;
    }
}

// One MR (Group 3 2D) line, or with `g4` one MMR line. The two differ only
// in how a line ends: MR lines end at their EOL; MMR lines end as soon as
// a0 reaches the width, and an EOL inside them is an error.
template <class Codes>
int DecodeTwoDimensional(FaxDecoder& d, RowWriter& writer, RunList& current, RunList& reference, bool g4,
                         int64_t& totalOut) {
    Codes codes(d);
    LineOutput out(writer, &current, d.pixelSense);
    const int32_t width = d.width;
    ReferenceCursor ref(reference, width);
    int64_t a0 = 0;
    int64_t pending = 0;
    int64_t total = 0;
    int colour = kWhite;

    auto emit = [&](int64_t run) -> bool {
        // A change before a0 happens only in damaged data: drop the line.
        if (run < 0) return false;
        out.Write(ClampRun(run), colour);
        total += run;
        pending = 0;
        colour ^= 1;
        return true;
    };
    auto finish = [&](int result) {
        ref.Finish(reference);
        totalOut = total;
        return result;
    };

    for (;;) {
        const int mode = codes.Mode();
        if (mode == kLineOutOfData) return finish(total == width ? kLineEndOfData : kLineOutOfData);
        if (mode == kLineUnexpectedEol) return finish(g4 ? kLineUnexpectedEol : ClampCount(total));
        if (mode < 0 || mode > t4::kModePass) return finish(kLineInvalidCode);

        if (mode == t4::kModePass) {
            const int64_t b2 = ref.PassTarget(width);
            if (b2 < a0) return finish(kLineInvalidCode);
            pending += b2 - a0;
            a0 = b2;
            ref.b1 = b2;
            ref.Advance(b2, colour, width);
            continue;
        }
        if (mode == t4::kModeHorizontal) {
            for (int i = 0; i < 2; ++i) {
                const int length = ReadHorizontalRun(codes, colour);
                if (length < 0) return finish(length);
                if (!emit(pending + length)) return finish(kLineInvalidCode);
                a0 += length;
            }
        } else {
            const int k = kVerticalOffset[mode];
            const int64_t a1 = ref.b1 + k;
            if (k < 0) ref.MoveBackTo(a1);
            if (!emit(pending + (a1 - a0))) return finish(kLineInvalidCode);
            a0 = a1;
        }
        ref.Advance(a0, colour, width);
        if (g4 && a0 >= width) return finish(ClampCount(total));
    }
}

}  // namespace

int FaxDecoder::DecodeMhLine(RowWriter& writer, RunList* current) {
    return WithCodeReader(*this, [&]<class Codes>() { return DecodeMh<Codes>(*this, writer, current); });
}

int FaxDecoder::Decode2dLine(RowWriter& writer, RunList& current, RunList& reference) {
    int64_t total = 0;
    return WithCodeReader(*this, [&]<class Codes>() {
        return DecodeTwoDimensional<Codes>(*this, writer, current, reference, false, total);
    });
}

int FaxDecoder::DecodeG4Line(RowWriter& writer, RunList& current, RunList& reference,
                             int32_t& totalOut) {
    int64_t total = 0;
    const int result = WithCodeReader(*this, [&]<class Codes>() {
        return DecodeTwoDimensional<Codes>(*this, writer, current, reference, true, total);
    });
    totalOut = ClampCount(total);
    return result;
}

}  // namespace quillon
