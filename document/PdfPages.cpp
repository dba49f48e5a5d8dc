#include "document/PdfPages.h"

#include "codec/BitReversal.h"
#include "codec/FaxEncoder.h"
#include "codec/Limits.h"
#include "codec/PageTransforms.h"
#include "document/CodedEnd.h"

namespace quillon {

namespace {

constexpr uint16_t kCompressionRle = 2;
constexpr uint16_t kCompressionGroup3 = 3;
constexpr uint16_t kCompressionGroup4 = 4;
constexpr uint16_t kCompressionPackBits = 32773;

constexpr uint32_t kT4TwoD = 1;
constexpr uint32_t kT4Uncompressed = 2;
constexpr uint32_t kT6Uncompressed = 2;

double Resolution(const TiffRational& r) {
    if (r.numerator == 0 || r.denominator == 0) return 0;
    return static_cast<double>(r.numerator) / r.denominator;
}

int ReadDirectoryOf(TiffReader& reader, int index) {
    const int n = reader.ReadDirectory(reader.pageTable.Entry(index));
    // A directory whose next-directory offset is cut off still holds its entries.
    if (n == -5 && !reader.entries.empty()) return static_cast<int>(reader.entries.size());
    return n;
}

bool PageMatchesTags(const BilevelPage& page, const TiffPageTags& tags) {
    return page.pixels && static_cast<uint32_t>(page.width) == tags.imageWidth &&
           static_cast<uint32_t>(page.height) == tags.imageLength;
}

// The single strip's bytes as they are (bit-reversed where stored least
// significant bit first); false when they cannot be read whole.
bool ReadSingleStrip(TiffReader& reader, const TiffPageTags& tags, const PdfPassThrough& how,
                     std::vector<uint8_t>& out) {
    const StripLocation strip = reader.ReadStripLocation(0, tags);
    if (strip.byteCount == 0 || !reader.ReadData(strip.offset, strip.byteCount)) return false;
    // The buffers change hands, so both keep their room for the next page.
    out.swap(reader.data);
    if (how.reverseBits) {
        for (uint8_t& b : out) b = kBitReversal[b];
    }
    // RunLengthDecode ends at its end-of-data code; the strip has none.
    if (how.runLength) out.push_back(128);
    return true;
}

bool EncodeAsGroupFour(const BilevelPage& page, PdfImage& image) {
    EncodeOptions options;
    options.coding = kCodingG4;
    options.bitOrder = kMsbFirst;
    image.filter = PdfImageFilter::kCcittFax;
    image.k = -1;
    image.blackIsOne = false;
    image.encodedByteAlign = false;
    return EncodePage(page, options, 0, image.data) == kEncodeOk;
}

void TakeCoded(const TiffPageTags& tags, const PdfPassThrough& how, PdfImage& image) {
    image.filter = how.runLength ? PdfImageFilter::kRunLength : PdfImageFilter::kCcittFax;
    image.k = how.k;
    image.encodedByteAlign = how.encodedByteAlign;
    // CCITT data codes white and black runs: a min-is-black page shows
    // its "white" runs black, which BlackIs1 gives. Raw rows are the
    // other way round: their 1 bits are black on a min-is-white page.
    image.blackIsOne = how.runLength ? tags.photometric == 0 : tags.photometric == 1;
}

// Group 3 and 4 data that ends with its end-of-page code goes in without
// being decoded: a PDF of hundreds of pages is then no more than copying
// their bytes. Data without one (cut short, or written without RTC) is
// decoded first, to learn whether it holds the page its tags give.
bool PassCodedPageUnread(TiffReader& reader, const TiffPageTags& tags, const PdfOptions& options, PdfImage& image) {
    const PdfPassThrough how = PassThroughOf(tags, options);
    if (!how.possible || how.runLength || how.encodedByteAlign) return false;
    if (tags.imageWidth > INT32_MAX || tags.imageLength > INT32_MAX ||
        !IsAcceptablePageSize(static_cast<int32_t>(tags.imageWidth), static_cast<int32_t>(tags.imageLength))) {
        return false;
    }
    if (!ReadSingleStrip(reader, tags, how, image.data)) return false;
    const bool tagBits = tags.compression == kCompressionGroup3 && how.k > 0;
    // Every Group 4 row takes at least one bit (a V0 for a line like the
    // last), every Group 3 row its EOL: a length past that is a tag that
    // lies, and the page is decoded to see what it holds.
    const uint64_t leastBits = uint64_t{tags.imageLength} * (tags.compression == kCompressionGroup4 ? 1 : 12);
    if (leastBits > uint64_t{image.data.size()} * 8 || !EndsWithEndOfPage(image.data, tagBits)) {
        image.data.clear();
        return false;
    }
    image.width = static_cast<int32_t>(tags.imageWidth);
    image.height = static_cast<int32_t>(tags.imageLength);
    PagePoints(tags, image.widthPoints, image.heightPoints);
    TakeCoded(tags, how, image);
    return true;
}

// A turned page has no coded data to pass on: its rows are new.
bool TurnedImageOfTiffPage(TiffReader& reader, int index, int rotation, PdfImage& image) {
    BilevelPage page;
    reader.LoadPage(index, page);
    if (page.width <= 0 || page.height <= 0 || !page.pixels) return false;
    return PdfImageOfPage(RotatePage(page, rotation), image);
}

}  // namespace

bool PdfImageOfPage(const BilevelPage& page, PdfImage& image) {
    image = {};
    if (page.width <= 0 || page.height <= 0 || !page.pixels) return false;
    TiffPageTags tags;
    tags.imageWidth = static_cast<uint32_t>(page.width);
    tags.imageLength = static_cast<uint32_t>(page.height);
    tags.xResolution = {page.xResolution, 1};
    tags.yResolution = {page.yResolution, 1};
    tags.resolutionUnit = page.resolutionUnit;
    PagePoints(tags, image.widthPoints, image.heightPoints);
    image.width = page.width;
    image.height = page.height;
    return EncodeAsGroupFour(page, image);
}

PdfPassThrough PassThroughOf(const TiffPageTags& tags, const PdfOptions& options) {
    PdfPassThrough how;
    if (tags.stripCount != 1 || tags.tiled || tags.bitsPerSample != 1 || tags.samplesPerPixel != 1) return how;
    if (tags.photometric > 1 || (tags.fillOrder != 1 && tags.fillOrder != 2)) return how;
    how.reverseBits = tags.fillOrder == 2;
    switch (tags.compression) {
        case kCompressionGroup4:
            how.possible = (tags.t6Options & kT6Uncompressed) == 0;
            how.k = -1;
            break;
        case kCompressionGroup3:
            // TIFF's EOL fill makes each EOL end on a byte boundary; PDF's
            // EncodedByteAlign would make each line start on one, before its
            // EOL. Fill zeros before an EOL are legal T.4 and every decoder
            // skips them, so the data goes in without EncodedByteAlign.
            how.possible = !options.groupFour && (tags.t4Options & kT4Uncompressed) == 0;
            // Any K > 0 means mixed 1D and 2D lines to a decoder, which
            // follows each line's tag bit; 4 is T.4's number at fine.
            how.k = (tags.t4Options & kT4TwoD) != 0 ? 4 : 0;
            break;
        case kCompressionRle:
            // Modified Huffman rows with no EOLs, each starting on a byte:
            // exactly K 0 with EncodedByteAlign.
            how.possible = !options.groupFour;
            how.k = 0;
            how.encodedByteAlign = true;
            break;
        case kCompressionPackBits:
            // PackBits is RunLengthDecode's scheme; a bit order to undo
            // would need the rows decoded.
            how.possible = tags.fillOrder == 1;
            how.runLength = true;
            how.reverseBits = false;
            break;
        default: break;
    }
    return how;
}

void PagePoints(const TiffPageTags& tags, double& widthPoints, double& heightPoints) {
    double x = Resolution(tags.xResolution);
    double y = Resolution(tags.yResolution);
    if (x <= 0) x = 200;
    if (y <= 0) y = x;
    if (tags.resolutionUnit == 3) {
        x *= 2.54;
        y *= 2.54;
    }
    widthPoints = tags.imageWidth * 72.0 / x;
    heightPoints = tags.imageLength * 72.0 / y;
}

bool PdfImageOfTiffPage(TiffReader& reader, int index, const PdfOptions& options, PdfImage& image) {
    std::vector<uint8_t> buffer = std::move(image.data);
    image = {};
    buffer.clear();
    image.data = std::move(buffer);
    if (!reader.IsOpen() || index < 0 || index >= reader.pageTable.count()) return false;
    const int n = ReadDirectoryOf(reader, index);
    if (n <= 0) return false;
    if (options.rotation != 0) return TurnedImageOfTiffPage(reader, index, options.rotation, image);
    TiffPageTags tags;
    reader.ParseTags(n, tags);
    if (PassCodedPageUnread(reader, tags, options, image)) return true;
    // The page as this program shows it: what the PDF must show too.
    BilevelPage page;
    reader.LoadPage(index, page);
    if (page.width <= 0 || page.height <= 0 || !page.pixels) return false;
    image.width = page.width;
    image.height = page.height;
    // A page shown at another size than its tags give (data cut short)
    // is as large on paper as the rows and columns it has.
    TiffPageTags shown = tags;
    shown.imageWidth = static_cast<uint32_t>(page.width);
    shown.imageLength = static_cast<uint32_t>(page.height);
    PagePoints(shown, image.widthPoints, image.heightPoints);
    if (!PageMatchesTags(page, tags)) return EncodeAsGroupFour(page, image);
    const PdfPassThrough how = PassThroughOf(tags, options);
    if (how.possible && ReadSingleStrip(reader, tags, how, image.data)) {
        TakeCoded(tags, how, image);
        return true;
    }
    return EncodeAsGroupFour(page, image);
}

}  // namespace quillon
