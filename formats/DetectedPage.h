// Decoding a page whose file does not say how it is coded (QuickLink,
// Bitware, DIGI-FAX): its coding, bit order and width are found by trial
// decoding (Detection.h), then the page is decoded under them. A reading
// is kept only when its page has rows: a trial that passes on a few lines
// but whose page decodes to nothing is no reading of the page, and the
// next family of codings gets its turn.
#pragma once

#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "codec/CancelFlag.h"

namespace quillon {

// How a page's data was found to be coded.
struct PagePlacement {
    bool found = false;
    uint8_t coding = 0;
    uint8_t bitOrder = 0;
    int32_t width = 0;  // the width detection saw
};

struct DetectedPageRequest {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint16_t threshold = 50;
    uint8_t flagNum = 3;
    bool groupFour = true;  // DIGI-FAX pages are Group 3 only
    // The page's width when the file gives it (0: the detected width), and
    // the most rows it may have.
    int32_t width = 0;
    int32_t heightLimit = 0;
    // Ends the page's decoding early when raised (CancelFlag.h).
    const CancelFlag* cancel = nullptr;
};

// Decodes the page into `page` (left empty when no reading gives rows).
// With `placement` found beforehand, it is decoded under that placement
// without trials. Empty, or why there is no page, worded to follow
// "page N is ".
std::string DecodeDetectedPage(const DetectedPageRequest& request, PagePlacement& placement, BilevelPage& page);

}  // namespace quillon
