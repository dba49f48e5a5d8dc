// Finding how headerless CCITT data is coded when more than one reading
// passes the trials of Detection.h.
//
// A trial only asks for `threshold` good lines in a row, and many wrong
// readings pass that: a Group 4 line whose ink stays left of the edge ends
// exactly at any wider width, blank lines read the same in both bit
// orders, and a page's white margin passes for every width. So every
// reading that passes is then judged on the same stretch of the data: the
// longest run of bits it decodes into lines that end exactly at the width
// with no bad line between them (a wrong reading breaks off where the
// data shows it wrong; damage breaks every reading alike). The best
// reading wins, provided more of its bits decode well than not; a tie
// goes to the standard width, then to the narrowest width, then to most
// significant bit first.
//
// Standard widths of every coding are tried before any non-standard one,
// but for the Group 4 width the user names, which decides a tie.
// When nothing passes, the trials run again at lower thresholds and the
// guess says it is less sure.
#pragma once

#include <cstdint>

#include "codec/BilevelPage.h"

namespace quillon {

struct GuessSettings {
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    uint8_t bitOrder = kBitOrderAuto;  // or the one order to try
    bool nonStandardWidth = true;
    int16_t minWidth = 1728;
    bool noFlags = false;  // Group 4 data carries no flag runs
    bool groupThree = true;
    bool groupFour = true;
    // When nothing passes, try again at lower thresholds (a raw stream
    // whose damage leaves few good lines in a row); a reader that states
    // a threshold for its pages keeps to it.
    bool lowerThresholds = false;
};

struct CodingGuess {
    bool found = false;
    uint8_t coding = kCodingUnknown;  // 5, 6 or 7
    int32_t width = 0;
    uint8_t bitOrder = kMsbFirst;
    // Group 4: the byte where the first line starts, after the flag run
    // of a flagged stream (FlagRunBetweenPages).
    int32_t start = 0;
    uint16_t threshold = 0;      // what the accepted trial passed
    bool lowConfidence = false;  // it passed only below the threshold asked for
    int64_t evidence = 0;        // the winning reading's longest clean stretch, in bits
};

CodingGuess GuessCoding(const uint8_t* data, int32_t size, const GuessSettings& settings);

// Flag runs (0xFF bytes) and a page's blank top lines (V0 codes, 1 bits
// too) look the same. A stream is taken to be flagged only when it shows
// it: it starts with a run of at least flagNum - 1 such bytes that a line
// follows at the next byte (a 0 bit first), and every EOFB in it is
// followed, after its fill, by a run of the same length, of which there is
// at least one. The run's length in bytes then, else 0.
int32_t FlagRunBetweenPages(const uint8_t* data, int32_t size, uint8_t bitOrder, uint8_t flagNum);

}  // namespace quillon
