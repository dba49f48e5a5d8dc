#include "formats/BmpReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kRowsOffsetAt = 10;

// Pixels per metre as pixels per centimetre; 0 when the value says
// nothing a page can hold (none, negative, or past 16 bits).
uint16_t PerCentimetre(int32_t perMetre) {
    if (perMetre <= 0 || perMetre / 100 > 0xFFFF) return 0;
    return static_cast<uint16_t>(perMetre / 100);
}

// Relative brightness of a colour table entry (blue, green, red, unused).
uint32_t Luminance(const uint8_t* entry) { return 114u * entry[0] + 587u * entry[1] + 299u * entry[2]; }

}  // namespace

struct BmpReader::Bitmap {
    uint32_t infoSize = 0;
    uint32_t rowsOffset = 0;
    int32_t width = 0;
    int32_t height = 0;  // rows, whatever the order
    bool topDown = false;
    uint16_t planes = 0;
    uint32_t coloursUsed = 0;
    int32_t xPerMetre = 0;
    int32_t yPerMetre = 0;
};

int BmpReader::CheckSignature() {
    if (!IsOpen()) return -1;
    if (!file.ReadAt(0, fileHeader.data(), fileHeader.size())) {
        CloseFile();
        return -2;
    }
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        CloseFile();
        return -3;
    }
    return 0;
}

// false unless the file holds an uncompressed 1-bit bitmap whose rows
// start inside the file and whose size a page can have.
bool BmpReader::ReadBitmapHeader(Bitmap& b) {
    std::array<uint8_t, kInfoHeaderSize> info{};
    if (!file.ReadAt(kBmpFileHeaderSize, info.data(), info.size())) return false;
    b.infoSize = GetLe32(info.data());
    b.width = static_cast<int32_t>(GetLe32(info.data() + 4));
    const auto height = static_cast<int32_t>(GetLe32(info.data() + 8));
    b.planes = GetLe16(info.data() + 12);
    const uint16_t bitsPerPixel = GetLe16(info.data() + 14);
    const uint32_t compression = GetLe32(info.data() + 16);
    b.xPerMetre = static_cast<int32_t>(GetLe32(info.data() + 24));
    b.yPerMetre = static_cast<int32_t>(GetLe32(info.data() + 28));
    b.coloursUsed = GetLe32(info.data() + 32);
    b.rowsOffset = GetLe32(fileHeader.data() + kRowsOffsetAt);
    // The later, longer headers begin as the 40-byte one does; the
    // 12-byte header of the oldest bitmaps places its fields elsewhere.
    // Compressed rows would be shown as noise.
    if (b.infoSize < kInfoHeaderSize || bitsPerPixel != 1 || compression != 0) return false;
    if (b.width <= 0 || height == 0 || height == INT32_MIN) return false;
    b.topDown = height < 0;
    b.height = std::abs(height);
    return IsAcceptablePageSize(b.width, b.height) && b.rowsOffset < fileSize;
}

// Whether colour 1 of the bitmap's table is the lighter one, so that its
// bits must be complemented to read 1 as black. A table that is missing
// or runs into the rows says nothing: the bits are taken as they are.
bool BmpReader::ColourOneIsLight(const Bitmap& b) {
    const uint64_t tableAt = kBmpFileHeaderSize + uint64_t{b.infoSize};
    if (b.coloursUsed == 1 || tableAt + 8 > b.rowsOffset) return false;
    std::array<uint8_t, 8> table{};
    if (!file.ReadAt(static_cast<int64_t>(tableAt), table.data(), table.size())) return false;
    return Luminance(table.data() + 4) > Luminance(table.data());
}

// Rows the file does not supply (it is cut short) stay white.
void BmpReader::ReadRows(const Bitmap& b, bool invert, BilevelPage& page) {
    const auto stride = static_cast<size_t>(page.stride);
    const size_t storedRow = (static_cast<size_t>(b.width) + 31) / 32 * 4;
    const int tail = b.width % 8;
    const auto tailMask = static_cast<uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
    std::vector<uint8_t> row;
    try {
        row.resize(storedRow);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!file.Seek(b.rowsOffset)) return;
    for (int32_t k = 0; k < b.height; ++k) {
        const size_t got = file.Read(row.data(), storedRow);
        uint8_t* out = page.Row(b.topDown ? k : b.height - 1 - k);
        const size_t take = std::min(got, stride);
        for (size_t i = 0; i < take; ++i) out[i] = invert ? static_cast<uint8_t>(~row[i]) : row[i];
        if (take == stride) out[stride - 1] &= tailMask;
        if (got < storedRow) return;
    }
}

void BmpReader::LoadPage(int, BilevelPage& page) {
    if (!IsOpen()) return;
    data.clear();
    dataLength = 0;
    ResetPage(page);
    Bitmap b;
    if (!ReadBitmapHeader(b)) {
        NotePageSizeProblem(0, b.width, b.height);
        return;
    }
    const bool invert = ColourOneIsLight(b);
    page.width = b.width;
    page.height = b.height;
    page.stride = (b.width + 7) / 8;
    page.planes = b.planes;
    page.bitsPerPixel = 1;
    page.bitOrder = kMsbFirst;
    page.coding = kCodingUncompressed;
    page.pixelSense = kBlackIsOne;
    page.xResolution = PerCentimetre(b.xPerMetre);
    page.yResolution = PerCentimetre(b.yPerMetre);
    page.resolutionUnit = 3;
    if (page.xResolution == 0 || page.yResolution == 0) {
        page.resolutionUnit = 2;
        page.xResolution = 200;
        page.yResolution = 200;
    }
    const size_t bytes = static_cast<size_t>(page.stride) * static_cast<size_t>(b.height);
    page.pixels = PixelBuffer::Allocate(bytes);
    if (!page.pixels) {
        ResetPage(page);
        return;
    }
    dataLength = static_cast<uint32_t>(bytes);
    // The rows go straight to their places, bottom-up rows in reverse, so
    // the page needs no second buffer to be turned the right way up.
    ReadRows(b, invert, page);
}

void BmpReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (int i = 0; i < pageCount; ++i) {
        BilevelPage scratch;
        LoadPage(i, scratch);
        if (scratch.width <= 0 || scratch.height <= 0) return;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(kCodingUncompressed, 0);
        writer->SetFillOrder(1);
        writer->SetSize(static_cast<uint32_t>(scratch.width), static_cast<uint32_t>(scratch.height));
        writer->SetPageNumber(static_cast<uint16_t>(i), pageCount);
        writer->WriteDirectory(writer->AppendPage(scratch.pixels.data(), dataLength, scratch.xResolution,
                                                  scratch.yResolution, scratch.resolutionUnit));
    }
}

}  // namespace quillon
