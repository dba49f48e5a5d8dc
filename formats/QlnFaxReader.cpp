#include "formats/QlnFaxReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"
#include "codec/Limits.h"
#include "container/LimitTexts.h"

namespace quillon {

namespace {

constexpr char kSignature[] = "QLN-FAX";
constexpr size_t kSignatureLength = sizeof kSignature - 1;

// Header fields.
constexpr size_t kNextBaseAt = 8;
constexpr size_t kDataLengthAt = 12;
constexpr size_t kWidthAt = 16;
constexpr size_t kHeightAt = 20;
constexpr size_t kXResolutionAt = 28;
constexpr size_t kYResolutionAt = 29;

bool Listed(const PageTable& table, uint32_t offset) {
    for (int i = 0; i < table.count(); ++i) {
        if (table.Entry(i) == offset) return true;
    }
    return false;
}

// The nearest listed page after `offset`, or `end`.
uint32_t NextListedPage(const PageTable& table, uint32_t offset, uint32_t end) {
    for (int i = 0; i < table.count(); ++i) {
        const uint32_t entry = table.Entry(i);
        if (entry > offset && entry < end) end = entry;
    }
    return end;
}

// The decoder addresses its data with signed 32-bit positions.
int32_t DecoderSize(uint32_t length) {
    return static_cast<int32_t>(std::min<uint32_t>(length, std::numeric_limits<int32_t>::max()));
}

// Stored sizes are 32-bit; anything past the signed range is refused by the
// decoder as too large, so it is clamped rather than wrapped negative.
int32_t StoredSize(uint32_t value, int32_t otherwise) {
    if (value == 0) return otherwise;
    return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

// The decoder reads every bit order byte but 1 least significant bit first,
// so the TIFF file says the same.
uint16_t FillOrderOf(uint8_t bitOrder) { return bitOrder == kMsbFirst ? kMsbFirst : kLsbFirst; }

bool IsCcittCoding(uint8_t coding) { return coding >= kCodingMhByteAligned && coding <= kCodingG4; }

}  // namespace

int QlnFaxReader::CheckPageHeader(uint32_t offset) {
    pageHeader.fill(0);
    if (!IsOpen()) return -1;
    // A header cut off by the end of the file is no page: its data length
    // could not be measured from it.
    if (offset > fileSize || fileSize - offset < kPageHeaderSize) return -2;
    if (!file.ReadAt(offset, pageHeader.data(), pageHeader.size())) return -2;
    return std::memcmp(pageHeader.data(), kSignature, kSignatureLength) == 0 ? 0 : -2;
}

uint16_t QlnFaxReader::CountPages() {
    pageTable.Clear();
    uint32_t offset = 0;
    while (CheckPageHeader(offset) == 0) {
        if (pageTable.Add(offset) != 0) break;
        const uint64_t next = uint64_t{GetLe32(&pageHeader[kNextBaseAt])} + GetLe32(&pageHeader[kDataLengthAt]);
        // The chain ends past the end of the file, and where it leads back
        // to a page already listed (it would go round for ever).
        if (next >= fileSize || Listed(pageTable, static_cast<uint32_t>(next))) break;
        offset = static_cast<uint32_t>(next);
    }
    return pageTable.count();
}

int32_t QlnFaxReader::Width() const { return StoredSize(GetLe32(&pageHeader[kWidthAt]), kDefaultWidth); }

int32_t QlnFaxReader::Height() const { return StoredSize(GetLe32(&pageHeader[kHeightAt]), kDefaultHeight); }

int QlnFaxReader::ReadPageData(int index) {
    if (!IsOpen() || index < 0 || index >= pageTable.count()) return -1;
    const uint32_t offset = pageTable.Entry(index);
    if (CheckPageHeader(offset) != 0) return -1;
    // The data runs at most to the end of the file, and never into the
    // header of another page: in a file whose pages follow each other that
    // changes nothing, while overlapping pages of a damaged chain would
    // each be read (and copied) to the end of the file.
    const uint32_t dataStart = offset + kPageHeaderSize;
    const uint32_t end = NextListedPage(pageTable, offset, fileSize);
    const uint32_t available = end > dataStart ? end - dataStart : 0;
    const uint32_t length = std::min(GetLe32(&pageHeader[kDataLengthAt]), available);
    xResolution = pageHeader[kXResolutionAt];
    yResolution = pageHeader[kYResolutionAt];
    return ReadData(dataStart, length) ? 0 : -2;
}

int QlnFaxReader::DecodeData(BilevelPage& page) const {
    if (!IsCcittCoding(Coding())) return -1;
    FaxDecoder decoder;
    decoder.cancel = cancel;
    const int32_t size = DecoderSize(dataLength);
    if (Coding() == kCodingG4) {
        // The bit order goes in with the set-up: the first byte is read then.
        decoder.InitG4(data.data(), size, BitOrderByte(), kG4NoOptions, kWhiteIsOne, 3);
        decoder.SetDimensions(Width(), Height());
        return decoder.DecodeG4Page(page);
    }
    decoder.Init(data.data(), size, BitOrderByte(), Coding(), kWhiteIsOne);
    decoder.SetDimensions(Width(), Height());
    return decoder.DecodePage(page);
}

std::string QlnFaxReader::CodingName() const {
    return "coding " + std::to_string(Coding()) + " at " + std::to_string(Width()) + " pixels";
}

std::string QlnFaxReader::LoadDecoded(int index, BilevelPage& page) {
    const int read = ReadPageData(index);
    if (read == -1) {
        if (index < 0 || index >= pageTable.count()) return "not listed in the chain of page headers";
        return "without a page header: no QLN-FAX header at byte " + std::to_string(pageTable.Entry(index));
    }
    if (read != 0) return "unreadable: its data cannot be read from the file";
    if (!IsCcittCoding(Coding())) {
        return "in coding " + std::to_string(Coding()) + ", which is not one of the CCITT codings 3 to 7";
    }
    if (std::string tooLarge = PageSizeProblem(Width(), Height()); !tooLarge.empty()) return tooLarge;
    const int result = DecodeData(page);
    if (result == -1 || page.width <= 0 || page.height <= 0 || !page.pixels) {
        return "without rows: its data decodes to none in " + CodingName();
    }
    return {};
}

void QlnFaxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    ResetPage(page);
    const std::string why = LoadDecoded(index, page);
    NotePageProblem(index, why);
    if (!why.empty()) {
        ResetPage(page);
        return;
    }
    page.resolutionUnit = 2;
    page.xResolution = xResolution;
    page.yResolution = yResolution;
}

uint32_t QlnFaxReader::TiffHeight() const {
    if (GetLe32(&pageHeader[kHeightAt]) != 0 || !IsCcittCoding(Coding())) {
        return static_cast<uint32_t>(Height());
    }
    // No height stated: 4576 is only a limit, and a TIFF length past the
    // rows the data holds is a damaged page to every TIFF reader, so the
    // page gets the rows that decode.
    BilevelPage scratch;
    DecodeData(scratch);
    return static_cast<uint32_t>(scratch.height > 0 ? scratch.height : Height());
}

void QlnFaxReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (int i = 0; i < pageCount; ++i) {
        // Pages left out are noted, so that the conversion can name them.
        if (ReadPageData(i) != 0) {
            NotePageProblem(i, "unreadable: its header or data cannot be read from the file");
            continue;
        }
        // A coding with no TIFF compression (0, 2, past 8) cannot be
        // described: written under another page's compression it would be
        // a damaged page, so it is left out.
        if (Coding() == kCodingUnknown || Coding() == kCodingRle || Coding() > kCodingPackBits) {
            NotePageProblem(i, "in coding " + std::to_string(Coding()) + ", which no TIFF compression describes");
            continue;
        }
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(Coding(), 0);
        writer->SetFillOrder(FillOrderOf(BitOrderByte()));
        writer->SetSize(static_cast<uint32_t>(Width()), TiffHeight());
        writer->SetPageNumber(static_cast<uint16_t>(i), pageCount);
        writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, xResolution, yResolution, 2));
    }
}

}  // namespace quillon
