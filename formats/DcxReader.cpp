#include "formats/DcxReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"
#include "container/PackBits.h"

namespace quillon {

namespace {

// The header fields of a PCX page that the reader uses.
struct PcxHeader {
    uint8_t bitsPerPixel = 0;
    int32_t width = 0;   // Xmax - Xmin + 1
    int32_t height = 0;  // Ymax - Ymin + 1
    uint16_t xDpi = 0;
    uint16_t yDpi = 0;
    uint8_t planes = 0;
    int32_t bytesPerLine = 0;
    int32_t rowSize = 0;  // all planes of a row, rounded up to an even count
};

int16_t GetLe16Signed(const uint8_t* p) { return static_cast<int16_t>(GetLe16(p)); }

PcxHeader ParsePcxHeader(const uint8_t* h) {
    PcxHeader header;
    header.bitsPerPixel = h[3];
    header.width = GetLe16Signed(h + 8) - GetLe16Signed(h + 4) + 1;
    header.height = GetLe16Signed(h + 10) - GetLe16Signed(h + 6) + 1;
    header.xDpi = GetLe16(h + 12);
    header.yDpi = GetLe16(h + 14);
    header.planes = h[65];
    header.bytesPerLine = GetLe16Signed(h + 66);
    const int32_t row = header.bytesPerLine * header.planes;
    header.rowSize = row + (row % 2 != 0 ? 1 : 0);
    return header;
}

// A header describes a raster we can hold: positive sizes, rows wide
// enough for the pixels they claim, and a raster that the page's own
// bytes could plausibly fill, so a few bytes cannot make us allocate and
// convert hundreds of megabytes. Only bilevel pages get this far.
bool IsUsable(const PcxHeader& h, uint32_t pageBytes) {
    if (h.width > kMaxPageWidth || h.width > int64_t{h.bytesPerLine} * 8) return false;
    const int64_t raster = int64_t{h.height} * h.rowSize;
    const int64_t plausible = std::max(kPcxRasterFloor, kPcxMostExpansion * int64_t{pageBytes});
    return raster <= kMaxPageRasterBytes && raster <= plausible;
}

bool HasSizes(const PcxHeader& h) {
    return h.width >= 1 && h.height >= 1 && h.bytesPerLine >= 1 && h.planes >= 1 && h.bitsPerPixel >= 1;
}

bool IsBilevel(const PcxHeader& h) { return h.bitsPerPixel == 1 && h.planes == 1; }

std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The page problem of a PCX page that is not bilevel, for people to read.
std::string DescribeDepth(int bitsPerPixel, int planes) {
    return "a PCX page of " + Counted(bitsPerPixel, "bit", "bits") + " per pixel in " +
           Counted(planes, "plane", "planes") + ", not a 1-bit fax page";
}

// Run-length decoding of the coded rows into `h.height` rows of
// `h.rowSize` bytes. Codes are taken until a row has its bytes per line;
// a run that reaches past them is kept up to the end of the row, and the
// rest of the row is zero, as are the rows the data no longer reaches.
void DecodeRows(const uint8_t* data, size_t length, const PcxHeader& h, uint8_t* rows) {
    const auto rowSize = static_cast<size_t>(h.rowSize);
    const auto lineBytes = static_cast<size_t>(h.bytesPerLine);
    size_t at = kPcxHeaderSize;
    for (int32_t y = 0; y < h.height && at < length; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y) * rowSize;
        size_t done = 0;
        while (done < lineBytes && at < length) {
            const uint8_t code = data[at++];
            if (code <= 0xC0) {
                row[done++] = code;  // rowSize > done here: done < lineBytes <= rowSize
                continue;
            }
            // A run marker that is the data's last byte has nothing to repeat.
            if (at >= length) break;
            const uint8_t value = data[at++];
            const size_t count = code - 0xC0u;
            if (done < rowSize) std::fill_n(row + done, std::min(count, rowSize - done), value);
            done += count;
        }
    }
}

}  // namespace

bool DecodedPageHasRows(const BilevelPage& page) {
    return page.pixels && page.height > 0 && page.stride > 0 &&
           static_cast<size_t>(page.height) * static_cast<size_t>(page.stride) <= page.pixels.size();
}

int DcxReader::CheckSignature() {
    pageTable.Clear();
    if (!IsOpen()) return -1;
    std::array<uint8_t, 4> magic{};
    if (!file.ReadAt(0, magic.data(), magic.size())) {
        CloseFile();
        return -2;
    }
    if (GetLe32(magic.data()) != kDcxMagic) {
        CloseFile();
        return -3;
    }
    return 0;
}

// Offsets follow the magic until a 0 entry, the end of the file or a full
// table. Each page runs to the next one's offset, so the offsets must
// increase; one that does not, or that lies past the end of the file,
// ends the table like a 0. A page past a full table is one the table
// cannot take, and the walk says so.
uint16_t DcxReader::CountPages() {
    pageTable.Clear();
    if (!IsOpen()) return 0;
    uint32_t previous = 0;
    for (uint32_t at = 4;; at += 4) {
        std::array<uint8_t, 4> entry{};
        if (!file.ReadAt(at, entry.data(), entry.size())) break;
        const uint32_t offset = GetLe32(entry.data());
        if (offset == 0 || offset <= previous || offset >= fileSize) break;
        if (pageTable.Add(offset) != 0) break;
        previous = offset;
    }
    if (pageTable.count() == 0) CloseFile();
    return pageTable.count();
}

int DcxReader::ReadPageData(int index) {
    if (index < 0 || index >= pageTable.count()) return -1;
    const uint32_t start = pageTable.Entry(index);
    const uint32_t end = index + 1 < pageTable.count() ? pageTable.Entry(index + 1) : fileSize;
    if (end <= start || !ReadData(start, end - start)) return -2;
    return 0;
}

int DcxReader::DecodePcx(BilevelPage& page) {
    FreePagePixels(page);
    page.height = 0;
    if (dataLength < kPcxHeaderSize || data.size() < dataLength) return -1;
    const PcxHeader h = ParsePcxHeader(data.data());
    if (!HasSizes(h)) return -1;
    // Grey, colour and palette pages taken as bits would show as noise and
    // convert to pages many times their width; a fax page has one bit per
    // pixel.
    if (!IsBilevel(h)) return kPcxNotBilevel;
    if (!IsUsable(h, dataLength)) return -1;
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(h.height) * static_cast<size_t>(h.rowSize));
    if (!page.pixels) return -1;
    DecodeRows(data.data(), dataLength, h, page.pixels.data());
    page.reserved = 0;
    page.width = h.width;
    page.height = h.height;
    page.stride = h.rowSize;
    page.planes = h.planes;
    page.bitsPerPixel = h.bitsPerPixel;
    page.codedSize = static_cast<int32_t>(std::min<uint32_t>(dataLength, INT32_MAX));
    page.xResolution = h.xDpi;
    page.yResolution = h.yDpi;
    page.resolutionUnit = 2;
    page.coding = kCodingRle;
    // PCX keeps its own pixel values: a bilevel page has white as 1 bits.
    page.pixelSense = kWhiteIsOne;
    ClearPagePadding(page);
    return 0;
}

void DcxReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen() || index < 0 || index >= pageTable.count()) return;
    if (ReadPageData(index) != 0) {
        FreePagePixels(page);
        page.height = 0;
        return;
    }
    const int result = DecodePcx(page);
    if (result == kPcxNotBilevel) {
        NotePageProblem(index, DescribeDepth(data[3], data[65]));
    } else if (result != 0 && dataLength >= kPcxHeaderSize) {
        const PcxHeader h = ParsePcxHeader(data.data());
        NotePageSizeProblem(index, h.width, h.height);
    }
}

void DcxReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (uint16_t i = 0; i < pageCount; ++i) {
        BilevelPage scratch;
        LoadPage(i, scratch);
        // A page with nothing to show has nothing to write either.
        if (!DecodedPageHasRows(scratch)) continue;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        WriteDecodedTiffPage(*writer, scratch, i, pageCount);
    }
}

void WriteDecodedTiffPage(TiffWriter& writer, BilevelPage& page, uint16_t index, uint16_t pageCount) {
    if (!DecodedPageHasRows(page)) return;
    InvertPage(page);
    const size_t bytes = static_cast<size_t>(page.height) * static_cast<size_t>(page.stride);
    std::vector<uint8_t> packed;
    int64_t packedLength = -1;
    try {
        packed.resize(bytes);
        packedLength = PackBitsRows(page.pixels.data(), bytes, packed.data(), bytes, static_cast<size_t>(page.stride));
    } catch (const std::bad_alloc&) {
        packedLength = -1;
    }
    const bool usePacked = packedLength > 0;
    writer.SetCoding(usePacked ? kCodingPackBits : kCodingUncompressed, 0);
    writer.SetFillOrder(1);
    writer.SetSize(static_cast<uint32_t>(page.stride) * 8, static_cast<uint32_t>(page.height));
    writer.SetPageNumber(index, pageCount);
    const uint8_t* out = usePacked ? packed.data() : page.pixels.data();
    const auto length = static_cast<uint32_t>(usePacked ? static_cast<size_t>(packedLength) : bytes);
    writer.WriteDirectory(writer.AppendPage(out, length, page.xResolution, page.yResolution, 2));
}

}  // namespace quillon
