#include "formats/CalsReader.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr size_t kRecordSize = 128;

// The header as text. Zero bytes do not end it: every search stays inside
// the 2048 bytes instead.
std::string_view HeaderText(const std::array<uint8_t, kCalsHeaderSize>& header) {
    return {reinterpret_cast<const char*>(header.data()), header.size()};
}

// A decimal number after optional blanks, up to the first character that
// is not a digit; 0 when there is none or it does not fit 32 bits.
uint32_t ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > std::numeric_limits<uint32_t>::max()) return 0;
    }
    return static_cast<uint32_t>(value);
}

// Where the value of `keyword` starts: past the keyword and the one
// character after it (the colon). The search starts at the keyword's own
// record and runs on through the rest of the header. npos when missing.
size_t ValueStart(std::string_view text, std::string_view keyword, size_t record) {
    const size_t at = text.find(keyword, record);
    if (at == std::string_view::npos || at + keyword.size() + 1 > text.size()) return std::string_view::npos;
    return at + keyword.size() + 1;
}

uint32_t ReadNumber(std::string_view text, std::string_view keyword, size_t record) {
    const size_t start = ValueStart(text, keyword, record);
    if (start == std::string_view::npos) return 0;
    return ParseDecimal(text.substr(start, 7));
}

// "a,b": the first number is read from at most 11 characters before the
// comma, the second from the 7 after it. The comma must be in the record
// that holds the value, so that a later record's comma is never taken.
void ReadTwoNumbers(std::string_view text, std::string_view keyword, size_t record, uint32_t& first, uint32_t& second) {
    first = 0;
    second = 0;
    const size_t start = ValueStart(text, keyword, record);
    if (start == std::string_view::npos) return;
    const size_t recordEnd = std::min(text.size(), (start / kRecordSize + 1) * kRecordSize);
    const size_t comma = text.substr(0, recordEnd).find(',', start);
    if (comma == std::string_view::npos) return;
    first = ParseDecimal(text.substr(start, std::min<size_t>(comma - start, 11)));
    second = ParseDecimal(text.substr(comma + 1, 7));
}

int32_t ToInt32(uint32_t value) {
    return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int CalsReader::CheckSignature() {
    if (!IsOpen()) return -1;
    header.fill(0);
    // A file too short for its header has no numbers in it.
    if (!file.ReadAt(0, header.data(), header.size())) header.fill(0);
    const std::string_view text = HeaderText(header);
    rasterType = ReadNumber(text, "rtype", 6 * kRecordSize);
    ReadTwoNumbers(text, "rpelcnt", 8 * kRecordSize, pixelsPerLine, lineCount);
    // The skipped character after "rorien" is the t of "rorient", so the
    // first orientation number always reads 0; orientation is not used.
    ReadTwoNumbers(text, "rorien", 7 * kRecordSize, orientation[0], orientation[1]);
    density = ReadNumber(text, "rdensty", 9 * kRecordSize);
    if (pixelsPerLine == 0 || lineCount == 0 || density == 0) {
        CloseFile();
        return -2;
    }
    return 0;
}

int CalsReader::ReadPageData() {
    data.clear();
    dataLength = 0;
    // The decoder counts its bytes in 32-bit signed numbers.
    if (fileSize < kCalsHeaderSize ||
        fileSize - kCalsHeaderSize > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return -1;
    }
    return ReadData(kCalsHeaderSize, fileSize - kCalsHeaderSize) ? 0 : -1;
}

void CalsReader::LoadPage(int, BilevelPage& page) {
    if (!IsOpen()) return;
    FreePagePixels(page);
    page.height = 0;
    if (ReadPageData() != 0) return;
    NotePageSizeProblem(0, pixelsPerLine, lineCount);
    FaxDecoder decoder;
    decoder.cancel = cancel;
    decoder.InitG4(data.data(), static_cast<int32_t>(dataLength), kMsbFirst, kG4NoOptions, kWhiteIsOne, 0);
    // Sizes the decoder cannot hold are refused by it before it allocates.
    decoder.SetDimensions(ToInt32(pixelsPerLine), ToInt32(lineCount));
    decoder.DecodeG4Page(page);
    page.resolutionUnit = 2;
    page.xResolution = page.yResolution = static_cast<uint16_t>(std::min<uint32_t>(density, 0xFFFF));
}

// The coded bytes are copied as they are; they are read again here so that
// the conversion never depends on what an earlier call left in `data`.
void CalsReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    if (pageCount == 0 || !IsOpen() || ReadPageData() != 0) return;
    TiffWriter* writer = output.BeginPage(0);
    if (writer == nullptr) return;
    writer->SetCoding(kCodingG4, 0);
    writer->SetFillOrder(1);
    writer->SetSize(pixelsPerLine, lineCount);
    writer->SetPageNumber(0, 1);
    writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, density, density, 2));
}

}  // namespace quillon
