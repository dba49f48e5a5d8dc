// Decoding a whole raw fax stream at once: detection, then every good line
// as a row, and the runs of consecutive good lines (segments) with the bit
// positions where they start and end, told to a RawLineSink; pages are
// cut from them later.
#pragma once

#include <cstdint>

#include "codec/BilevelPage.h"
#include "codec/CodingGuess.h"
#include "codec/FaxDecoder.h"
#include "codec/RawLineSink.h"

namespace quillon {

struct RawStreamSettings {
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    uint8_t bitOrder = kBitOrderAuto;
    uint8_t nonStandard = 1;
    int16_t minWidth = 1728;
    uint8_t noFlags = 0;  // Group 4 data carries no flag runs
    uint8_t pixelSense = kWhiteIsOne;
};

// The coding of the whole stream found by evidence (CodingGuess.h), then
// every good line decoded into `sink`. Pages end at the stream's seams: an
// RTC, an EOFB, and a Group 4 line that decodes only as the first line of
// a new page. -1 when the sink cannot take the rows, memory runs out or
// nothing is found (the sink may then have heard Begin and no more); otherwise the decoding
// step's result (the number of damaged lines, or for Group 4 -11/-12),
// which is success when not negative. `guess` gets what was found.
int DecodeRawStream(const uint8_t* data, int32_t size, const RawStreamSettings& settings, RawLineSink& sink,
                    CodingGuess* guess = nullptr);

// The same, Group 3 or Group 4 only, on the decoder's data with one bit
// order (0: both).
int DecodeRawG3(FaxDecoder& decoder, RawLineSink& sink, uint16_t threshold, uint8_t bitOrder, uint8_t nonStandard,
                int16_t minWidth);
int DecodeRawG4(FaxDecoder& decoder, RawLineSink& sink, uint16_t threshold, uint8_t flagCount, uint8_t bitOrder,
                uint8_t nonStandard, int16_t minWidth);

}  // namespace quillon
