// The detection and conversion settings a document applies to the files
// it opens; the shell's dialogs edit them for one run.
#pragma once

#include <cstdint>

namespace quillon {

// DetectionSettings{} holds the defaults: what the viewer starts with and
// what a caller with nothing to change passes.
struct DetectionSettings {
    uint16_t Threshold = 50;         // good lines of one width that accept a detection guess
    uint8_t FlagNum = 3;             // 0xFF flag bytes that mark a Group 4 resynchronisation point
    uint8_t BitOrder = 0;            // 0 automatic, 1 most significant bit first, 2 least
    uint16_t ForcedYResolution = 0;  // when not 0, the vertical resolution of a raw file's pages
    uint8_t NonStandardWidth = 1;    // detection also accepts widths outside the standard nine
    int16_t MinWidth = 1728;         // lowest non-standard width; the first Group 4 width tried
    uint8_t SplitPages = 0;          // conversion writes one TIFF file per page
    uint8_t RawFaxFile = 0;          // raw Group 4 data carries no flag bytes
};

}  // namespace quillon
