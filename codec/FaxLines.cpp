// Code reading through the trees, and the one-line decoders: an
// EOL-terminated 1D line, an EOL-terminated 2D (MR) line, and a Group 4
// (MMR) line, each in the build the decoder is set up for
// (codec/LineDecoders.h).
#include "codec/FaxDecoder.h"
#include "codec/LineDecoders.h"

namespace quillon {

// Walks the tree from a first lookup of `firstBits` bits. An inner node n with bit 1 set takes two
// more bits and picks among entries n - 2 to n + 1; any other inner node takes one bit and picks n
// or n + 1.
int FaxDecoder::ReadLeaf(const CodeTree& tree) {
    int bits = ReadBits(tree.firstBits);
    // A negative status must leave here, before it is used as an index into `nodes`.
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
        // These leaves lie one bit past the EOL. That bit is given back because it may be the tag
        // bit of the next line, which the caller reads itself.
        case kLeafEolPlus1: UnreadBits(1); return kLineUnexpectedEol;
        case kLeafUncompressed: return uncompressedMode ? kCodeUncompressed : kLineInvalidCode;
        default: break;
    }
    // A make-up leaf of value 2 gives 128; with a terminating 5 after it the run is 133. Adding
    // the parts up is left to the caller.
    return IsMakeUpLeaf(leaf) ? LeafValue(leaf) * 64 : LeafValue(leaf);
}

int FaxDecoder::ReadModeCode() { return ReadCodeValue(kModeTree); }

// Every bit string is a code word here or the start of an EOL, so no
// invalid code comes back.
int FaxDecoder::ReadUncompressedCode() { return ReadCodeValue(kUncompressedTree); }

// Maps failures as ReadRunCode does, but returns the leaf value unscaled and does not look at
// `uncompressedMode`.
int FaxDecoder::ReadCodeValue(const CodeTree& tree) {
    const int leaf = ReadLeaf(tree);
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

using lines::ClampCount;
using lines::WithBuild;

int FaxDecoder::DecodeMhLine(RowWriter& writer, RunList* current) {
    return WithBuild(*this, [&]<class Codes, bool kDeferred>() {
        typename Codes::State bits = Codes::Load(*this);
        const int result = lines::MhLine<Codes, kDeferred>(*this, bits, writer, current);
        // Stored for failed lines too, so that a following search or read on the decoder goes on
        // from where this line stopped.
        Codes::Store(*this, bits);
        return result;
    });
}

int FaxDecoder::Decode2dLine(RowWriter& writer, RunList& current, RunList& reference) {
    return WithBuild(*this, [&]<class Codes, bool kDeferred>() {
        typename Codes::State bits = Codes::Load(*this);
        // The shared line template needs a total; only the result matters to this caller.
        int64_t total = 0;
        const int result =
            lines::TwoDimensionalLineOn<Codes, kDeferred, false>(*this, bits, writer, current, reference, total);
        Codes::Store(*this, bits);
        return result;
    });
}

int FaxDecoder::DecodeG4Line(RowWriter& writer, RunList& current, RunList& reference, int32_t& totalOut) {
    int64_t total = 0;
    const int result = WithBuild(*this, [&]<class Codes, bool kDeferred>() {
        typename Codes::State bits = Codes::Load(*this);
        const int line =
            lines::TwoDimensionalLineOn<Codes, kDeferred, true>(*this, bits, writer, current, reference, total);
        Codes::Store(*this, bits);
        return line;
    });
    // Set whatever the result: at an unexpected EOL, a total above 0 tells a damaged line from an
    // EOFB, which comes where a line would start.
    totalOut = ClampCount(total);
    return result;
}

}  // namespace quillon
