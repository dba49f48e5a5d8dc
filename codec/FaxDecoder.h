// CCITT decoder: Modified Huffman, Group 3 1D and 2D (ITU-T T.4) and
// Group 4 (ITU-T T.6) data held in memory, decoded into a BilevelPage.
//
// The decoder is tolerant: a damaged line is dropped and decoding resumes
// at the next end-of-line code (Group 3) or flag run (Group 4). Only lines
// of exactly `width` pixels become rows. Lines may use the optional
// uncompressed mode, entered by the 1D or 2D extension code, but for
// Modified Huffman rows without EOLs and unless `uncompressedMode` is 0.
#pragma once

#include <cstdint>

#include "codec/PageTerms.h"

namespace quillon {

// What the decoder's interface names but only the codec looks into: a
// caller decoding pages includes BilevelPage.h; the line decoders' run
// lists, row writer and code trees are the codec's own (RunList.h,
// CodeTrees.h).
struct BilevelPage;
struct CancelFlag;
struct CodeTree;
struct RowWriter;
struct RunList;

// Status of the byte reader.
inline constexpr int kReadNoData = -1;
inline constexpr int kReadBeforeStart = -2;
inline constexpr int kReadPastEnd = -3;

// Results of the line decoders besides a pixel count.
inline constexpr int kLineOutOfData = -11;      // data ran out inside a line
inline constexpr int kLineInvalidCode = -12;    // a bit string that is no code
inline constexpr int kLineUnexpectedEol = -13;  // EOL where a G4 line or a run was expected
inline constexpr int kLineEndOfData = -14;      // data ran out right after a whole line
// ReadRunCode's answer for the 1D extension code that enters uncompressed
// mode; the line decoders take it, and it is never a line's result.
inline constexpr int kCodeUncompressed = -15;

enum RunColour : int { kWhite = 0, kBlack = 1 };

// The options of a Group 4 page as InitG4 takes them, the bits of TIFF's
// T6Options. A page that asks for 2D extensions cannot be decoded; whether
// uncompressed mode may come is left to `uncompressedMode`, since
// encoders use it without saying so.
inline constexpr uint8_t kG4NoOptions = 0;
inline constexpr uint8_t kG4TwoDExtensions = 1;
inline constexpr uint8_t kG4UncompressedAllowed = 2;

class FaxDecoder {
public:
    // --- set-up ---
    void Init(const uint8_t* data, int32_t size, uint8_t bitOrder, uint8_t coding, uint8_t pixelSense);
    void InitG4(const uint8_t* data, int32_t size, uint8_t bitOrder, uint8_t g4Options, uint8_t pixelSense,
                uint8_t flagCount);
    void Rewind(const uint8_t* data, int32_t size);
    void SetDimensions(int32_t width, int32_t heightLimit);
    void SetCoding(uint8_t c) { coding = c; }
    void SetPixelSense(uint8_t s) { pixelSense = s; }
    // The byte already fetched is read again in the new order.
    void SetBitOrder(uint8_t order) {
        bitOrder = order;
        ReadByte(false);
    }
    void SetNoFlags(uint8_t flag) { noFlags = flag; }

    // --- bit reader ---
    int ReadByte(bool advance);
    int ReadBits(int n);
    void UnreadBits(int n);
    void AlignToByte(bool even);
    void SkipWord();
    int FindEol();
    int FindFlag(int mode);

    // Moves to the next EOL that is followed by a 1D tag bit (the tag read);
    // false when the data ends first. `skippedLines`, when given, gets the
    // 2D lines passed on the way.
    bool SkipToOneDLine(int32_t* skippedLines = nullptr);

    // Bits of the data taken so far (byte position * 8 + bit position).
    int64_t BitAddress() const { return int64_t{position} * 8 + bitPosition; }
    // Goes to a bit address within the data (clamped to it) and reads the
    // byte there.
    void SeekToBit(int64_t address);

    // --- codes and lines ---
    // The leaf reached in `tree`, or a negative read status.
    int ReadLeaf(const CodeTree& tree);
    // A run value (0..63, or a make-up multiple of 64 up to 2560),
    // kCodeUncompressed (with uncompressedMode, else an invalid code), or
    // kLineOutOfData, kLineInvalidCode, kLineUnexpectedEol.
    int ReadRunCode(int colour);
    // A mode of t4::Mode, or kLineOutOfData, kLineInvalidCode, kLineUnexpectedEol.
    int ReadModeCode();
    // An uncompressed-mode code word (an exit code with its tag bit) as its
    // UncompressedValue (CodeTrees.h), or kLineOutOfData, kLineUnexpectedEol.
    int ReadUncompressedCode();
    // The pixel count of one line, or a negative line result.
    int DecodeMhLine(RowWriter& writer, RunList* current);
    int Decode2dLine(RowWriter& writer, RunList& current, RunList& reference);
    int DecodeG4Line(RowWriter& writer, RunList& current, RunList& reference, int32_t& total);

    // --- pages ---
    // Coding 3 (MH byte aligned), 4 (MH word aligned), 5 (G3 1D), 6 (G3 2D);
    // -1 for any other coding, a bad size or no memory.
    int DecodePage(BilevelPage& page);
    // Group 3 1D whose lines may each be preceded by a two-byte word.
    int DecodeG3LinePrefixed(BilevelPage& page, bool prefixed);
    int DecodeG4Page(BilevelPage& page);

    // Sets every field of `page` but its raster as a page decoded by this
    // decoder with `coding` is described: size, paper, resolutions
    // (vertical 100 until something better is known), bit order, sense.
    void DescribePage(BilevelPage& page, uint8_t coding) const;

    // --- fields ---
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
    int32_t mark = 0;
    int16_t currentByte = kReadNoData;
    uint8_t bitOrder = kMsbFirst;
    uint8_t bitPosition = 0;
    uint8_t noFlags = 0;
    uint8_t coding = 0;
    uint8_t pixelSense = 0;
    int32_t width = 0;
    int32_t heightLimit = 0;
    uint8_t g4Options = 0;
    uint8_t flagNum = 0;
    int32_t savedFlagPosition = 0;
    // Lines are decoded with the code trees alone: the reference the
    // table decoder is held to.
    uint8_t referenceDecoding = 0;
    // The extension codes enter uncompressed mode; with 0 they are invalid
    // codes, for data where the seam between two pages may read as one
    // (raw Group 4 streams).
    uint8_t uncompressedMode = 1;
    // Looked at once per row by the page decoders: when raised, the page
    // ends after the row in hand (CancelFlag.h).
    const CancelFlag* cancel = nullptr;

private:
    // The leaf value reached in a tree with no make-up codes, or a line result.
    int ReadCodeValue(const CodeTree& tree);
    int DecodeMhAligned(BilevelPage& page);
    int DecodeG3OneD(BilevelPage& page);
    int DecodeG3TwoD(BilevelPage& page);
    int DecodeG3OneDLines(BilevelPage& page, bool lineComplete, bool skipWords);
};

}  // namespace quillon
