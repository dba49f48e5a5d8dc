// Builds small TIFF files byte by byte for tests, in either byte order,
// so that each case shows exactly the structure it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::testing {

struct TiffField {
    uint16_t tag;
    uint16_t type;                 // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    std::vector<uint32_t> values;  // RATIONAL: numerator, denominator pairs; ASCII: one byte each
};

// An ASCII field holding `text` and its terminating NUL.
TiffField AsciiField(uint16_t tag, const std::string& text);

struct TiffPageLayout {
    std::vector<TiffField> fields;  // besides the strip tables
    std::vector<std::vector<uint8_t>> strips;
    uint16_t stripTableType = 4;  // type of StripOffsets and StripByteCounts
    bool omitStrips = false;
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false, uint16_t mark = 0, uint16_t magic = 42);
    void AddPage(const TiffPageLayout& page);
    // The file; the last page's next-IFD link points at `loopTo` when set
    // (an offset of an earlier directory), else 0.
    std::vector<uint8_t> Build(int loopToPage = -1) const;

private:
    bool bigEndian_;
    uint16_t mark_;
    uint16_t magic_;
    std::vector<TiffPageLayout> pages_;
};

// A bilevel page with the usual tags: width, length, bits 1, compression,
// photometric 0, rows per strip, resolutions 204/1 and 196/1.
TiffPageLayout FaxPage(uint32_t width, uint32_t length, uint16_t compression, uint32_t rowsPerStrip,
                       std::vector<std::vector<uint8_t>> strips);

}  // namespace quillon::testing
