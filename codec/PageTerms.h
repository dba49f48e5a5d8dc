// The small vocabulary of page facts that the decoder's interface and the
// page share: codings, bit orders, paper sizes, pixel senses. Kept apart
// from BilevelPage.h so that a header can name them without the raster.
#pragma once

#include <cstdint>

namespace quillon {

// Compression of the coded data a page was decoded from. The codes are
// stored in page records and shown by name in the properties sheet.
enum PageCoding : uint8_t {
    kCodingUnknown = 0,
    kCodingUncompressed = 1,
    kCodingRle = 2,
    kCodingMhByteAligned = 3,
    kCodingMhWordAligned = 4,
    kCodingG3OneD = 5,
    kCodingG3TwoD = 6,
    kCodingG4 = 7,
    kCodingPackBits = 8,
};

// Order of the bits inside each byte of coded data. kBitOrderAuto is a
// setting only ("try both") and never describes a page.
enum BitOrder : uint8_t {
    kBitOrderAuto = 0,
    kMsbFirst = 1,
    kLsbFirst = 2,
};

enum PaperSize : uint8_t {
    kPaperA4 = 1,
    kPaperB4 = 2,
    kPaperA3 = 3,
};

enum PixelSense : uint8_t {
    kWhiteIsOne = 0,  // white pixels are 1 bits, black 0 bits
    kBlackIsOne = 1,
};

}  // namespace quillon
