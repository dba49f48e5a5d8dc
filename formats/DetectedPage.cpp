#include "formats/DetectedPage.h"

#include <algorithm>
#include <limits>

#include "codec/Detection.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

// The decoder addresses its data with signed 32-bit positions.
int32_t DecoderSize(uint32_t length) {
    return static_cast<int32_t>(std::min<uint32_t>(length, std::numeric_limits<int32_t>::max()));
}

// The flag run a Group 4 page is decoded with; the detection settings
// choose only how its first lines are found.
constexpr uint8_t kDecodingFlagCount = 3;

bool HasRows(const BilevelPage& page) { return page.width > 0 && page.height > 0 && page.pixels; }

// Decodes under `placement`; the page is left empty when no row comes out
// (the decoders refuse a size or memory before touching the page).
bool DecodePlaced(const DetectedPageRequest& r, const PagePlacement& placement, BilevelPage& page) {
    ResetPage(page);
    const int32_t size = DecoderSize(r.length);
    const int32_t width = r.width > 0 ? r.width : placement.width;
    FaxDecoder decoder;
    decoder.cancel = r.cancel;
    int result = -1;
    if (placement.coding == kCodingG4) {
        // The bit order goes in with the set-up: the first byte is read then.
        decoder.InitG4(r.data, size, placement.bitOrder, kG4NoOptions, kWhiteIsOne, kDecodingFlagCount);
        decoder.SetDimensions(width, r.heightLimit);
        result = decoder.DecodeG4Page(page);
    } else {
        decoder.Init(r.data, size, placement.bitOrder, placement.coding, kWhiteIsOne);
        decoder.SetDimensions(width, r.heightLimit);
        result = decoder.DecodePage(page);
    }
    if (result == -1 || !HasRows(page)) {
        ResetPage(page);
        return false;
    }
    return true;
}

PagePlacement PlacementOf(const DetectionRecord& record) {
    return {true, record.coding, record.bitOrder, record.width};
}

PagePlacement PlaceGroupThree(const DetectedPageRequest& r) {
    DetectionRecord record;
    record.threshold = r.threshold;
    record.flagCount = r.flagNum;
    FaxDecoder decoder;
    decoder.Init(r.data, DecoderSize(r.length), kMsbFirst, kCodingG3OneD, kWhiteIsOne);
    return DetectG3Coding(decoder, record) == 0 ? PlacementOf(record) : PagePlacement{};
}

PagePlacement PlaceGroupFour(const DetectedPageRequest& r) {
    DetectionRecord record;
    record.threshold = r.threshold;
    record.flagCount = r.flagNum;
    FaxDecoder decoder;
    decoder.InitG4(r.data, DecoderSize(r.length), kMsbFirst, kG4NoOptions, kWhiteIsOne, kDecodingFlagCount);
    return DetectG4Width(decoder, record) == 0 ? PlacementOf(record) : PagePlacement{};
}

std::string NoRowsReason(const PagePlacement& placement, int32_t width) {
    const char* coding = placement.coding == kCodingG4       ? "Group 4"
                         : placement.coding == kCodingG3TwoD ? "Group 3 2D"
                                                             : "Group 3 1D";
    return std::string("without rows: its data decodes to none as ") + coding + " at " + std::to_string(width) +
           " pixels";
}

}  // namespace

std::string DecodeDetectedPage(const DetectedPageRequest& r, PagePlacement& placement, BilevelPage& page) {
    ResetPage(page);
    if (r.data == nullptr || r.length == 0) return "without data: its data is empty";
    if (placement.found) {
        if (DecodePlaced(r, placement, page)) return {};
        return NoRowsReason(placement, r.width > 0 ? r.width : placement.width);
    }
    PagePlacement passed;  // the last reading whose trial passed
    const PagePlacement three = PlaceGroupThree(r);
    if (three.found) {
        if (DecodePlaced(r, three, page)) {
            placement = three;
            return {};
        }
        passed = three;
    }
    if (r.groupFour) {
        const PagePlacement four = PlaceGroupFour(r);
        if (four.found) {
            if (DecodePlaced(r, four, page)) {
                placement = four;
                return {};
            }
            passed = four;
        }
    }
    if (passed.found) return NoRowsReason(passed, r.width > 0 ? r.width : passed.width);
    return std::string("in a coding that cannot be found: no Group 3") + (r.groupFour ? " or Group 4" : "") +
           " reading of its " + std::to_string(r.length) + " bytes holds up";
}

}  // namespace quillon
