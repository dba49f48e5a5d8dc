// Finding the coding, bit order and width of CCITT data that does not say
// them, by trial decoding: a guess is accepted when `threshold` lines in a
// row decode cleanly to one and the same width.
#pragma once

#include <cstdint>

#include "codec/FaxDecoder.h"

namespace quillon {

// Trial results.
inline constexpr int kDetectAccepted = 0;
inline constexpr int kDetectNoMemory = -1;
inline constexpr int kDetectRejected = -2;

// The widest standard width, which bounds the scratch row and run lists.
inline constexpr int32_t kWidestStandardWidth = 4864;

// The widest line the non-standard Group 3 trials accept (they compare
// widths as signed 16-bit numbers).
inline constexpr int32_t kWidestNonStandardWidth = 32767;

struct DetectionRecord {
    int32_t start = 0;  // Group 4: first byte of the flag run where the accepted lines began
    int32_t width = 0;
    uint8_t bitOrder = 0;
    uint8_t coding = 0;  // 5, 6 or 7
    uint16_t threshold = 50;
    uint8_t flagCount = 3;
};

// Each trial sets the decoder's bit order first and leaves the decoder
// rewound to the start of its data. A threshold of 0 asks for the same
// as 1: at least one good line is needed before a width means anything.
int DetectMhStandard(FaxDecoder& decoder, uint8_t bitOrder, uint16_t threshold);
int DetectMhNonStandard(FaxDecoder& decoder, uint8_t bitOrder, uint16_t threshold, int16_t minimumWidth);
int Detect2dStandard(FaxDecoder& decoder, uint8_t bitOrder, uint16_t threshold);
int Detect2dNonStandard(FaxDecoder& decoder, uint8_t bitOrder, uint16_t threshold, int16_t minimumWidth);
int DetectG4AtWidth(FaxDecoder& decoder, uint8_t bitOrder, int32_t width, uint16_t threshold, uint8_t flagCount);
// The Group 4 trial from wherever the decoder stands, with its bit order
// as set: `threshold` lines in a row that end exactly at `width`; it gives
// up after `maxBadLines` lines that do not (0: never). Leaves the decoder
// where the trial stopped.
int CountG4Lines(FaxDecoder& decoder, int32_t width, uint16_t threshold, int maxBadLines);

// In-memory drivers: 0 with the record filled, or -1 when nothing passes.
// Every reading that passes its trial is weighed by its evidence and the
// best wins (CodingGuess.h); Group 4 lines are found from the data's first
// line, after a flag run it starts with.
int DetectG3Coding(FaxDecoder& decoder, DetectionRecord& record);
int DetectG4Width(FaxDecoder& decoder, DetectionRecord& record);

}  // namespace quillon
