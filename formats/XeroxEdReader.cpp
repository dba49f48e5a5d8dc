#include "formats/XeroxEdReader.h"

#include <algorithm>
#include <limits>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr uint8_t kMagic[4] = {0xFF, 0xFF, 0x00, 0x01};
constexpr size_t kResolutionAt = 614;
constexpr size_t kHeightAt = 732;
constexpr size_t kWidthAt = 736;

// Every Group 4 row takes at least one bit of coded data, so no more rows
// than that need room, however tall the header says the page is. At least
// one row, so that a page without data still comes out empty.
int32_t RowLimit(uint32_t height, uint32_t codedBytes) {
    const uint64_t byBits = uint64_t{codedBytes} * 8;
    const uint64_t limit = std::min<uint64_t>({height, byBits, std::numeric_limits<int32_t>::max()});
    return static_cast<int32_t>(std::max<uint64_t>(limit, 1));
}

}  // namespace

int XeroxEdReader::CheckSignature() {
    if (!IsOpen()) return -1;
    resolution = 0;
    width = height = 0;
    if (!file.ReadAt(0, fileHeader.data(), kHeaderBytes)) {
        CloseFile();
        return -2;
    }
    if (!std::equal(std::begin(kMagic), std::end(kMagic), fileHeader.begin())) {
        CloseFile();
        return -3;
    }
    resolution = GetBe16(fileHeader.data() + kResolutionAt);
    height = GetBe32(fileHeader.data() + kHeightAt);
    width = GetBe32(fileHeader.data() + kWidthAt);
    return 0;
}

bool XeroxEdReader::HasPageSize() const {
    return width <= static_cast<uint32_t>(kMaxPageWidth) && height >= 1 &&
           IsAcceptablePageSize(static_cast<int32_t>(width),
                                static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
}

int XeroxEdReader::ReadPageData() {
    if (!IsOpen() || fileSize < kHeaderBytes) return -2;
    return ReadData(kHeaderBytes, fileSize - kHeaderBytes) ? 0 : -2;
}

void XeroxEdReader::LoadPage(int, BilevelPage& page) {
    if (!IsOpen()) return;
    if (!HasPageSize()) {
        NotePageSizeProblem(0, width, height);
        return;
    }
    if (ReadPageData() != 0) return;
    const auto size = static_cast<int32_t>(std::min<uint32_t>(dataLength, INT32_MAX));
    FaxDecoder decoder;
    decoder.cancel = cancel;
    decoder.InitG4(data.data(), size, kLsbFirst, kG4NoOptions, kWhiteIsOne, 3);
    decoder.SetDimensions(static_cast<int32_t>(width), RowLimit(height, dataLength));
    decoder.DecodeG4Page(page);
    page.resolutionUnit = 2;
    page.xResolution = resolution;
    page.yResolution = resolution;
}

// The coded bytes go out as they are; a header whose size no page can
// have, or a file without coded data, gives no page.
void XeroxEdReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    if (pageCount == 0 || !HasPageSize() || ReadPageData() != 0 || dataLength == 0) return;
    TiffWriter* writer = output.BeginPage(0);
    if (writer == nullptr) return;
    writer->SetCoding(kCodingG4, 0);
    writer->SetFillOrder(2);
    writer->SetSize(width, height);
    writer->SetPageNumber(0, pageCount);
    writer->WriteDirectory(writer->AppendPage(data.data(), dataLength, resolution, resolution, 2));
}

}  // namespace quillon
