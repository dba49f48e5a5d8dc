#include "formats/Ig4Reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"

namespace quillon {

namespace {

constexpr uint8_t kTrailerMark[5] = {0x1A, 0x1A, 0x55, 0x64, 0x73};
constexpr size_t kImageBlockAt = 40;
constexpr size_t kStripTableAt = 56;
constexpr size_t kHeightAt = 4;
constexpr size_t kWidthAt = 6;
constexpr size_t kStripOffsetsAt = 8;
constexpr uint16_t kResolution = 300;

// Every Group 4 row takes at least one bit of coded data, so no more rows
// than that need room, however tall the image block says the page is. At
// least one row, so that a strip without rows still decodes to nothing.
int32_t RowLimit(uint32_t rows, uint64_t codedBytes) {
    const uint64_t limit = std::min<uint64_t>({rows, codedBytes * 8, std::numeric_limits<int32_t>::max()});
    return static_cast<int32_t>(std::max<uint64_t>(limit, 1));
}

int32_t ClampedSize(uint64_t bytes) {
    return static_cast<int32_t>(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void Ig4Reader::Forget() {
    width = height = 0;
    orientation = 6;
    imageBlockOffset_ = 0;
    stripCount_ = rowsPerStrip_ = 0;
    stripByteCounts.clear();
}

int Ig4Reader::CheckSignature() {
    if (!IsOpen()) return -1;
    Forget();
    int result = 0;
    uint8_t block[kImageBlockBytes];
    if (fileSize < kTrailerBytes || !file.ReadAt(fileSize - kTrailerBytes, trailer.data(), kTrailerBytes)) {
        result = -2;
    } else if (!std::equal(std::begin(kTrailerMark), std::end(kTrailerMark), trailer.begin())) {
        result = -3;
    } else if (!file.ReadAt(GetLe32(trailer.data() + kImageBlockAt), block, kImageBlockBytes)) {
        result = -4;
    } else if (!file.ReadAt(GetLe32(trailer.data() + kStripTableAt), stripTable.data(), kStripTableBytes)) {
        result = -5;
    } else {
        imageBlockOffset_ = GetLe32(trailer.data() + kImageBlockAt);
        height = GetLe16(block + kHeightAt);
        width = GetLe16(block + kWidthAt);
        orientation = block[0] == 'M' && block[1] == 'M' ? 7 : 6;
        stripCount_ = GetLe16(stripTable.data());
        rowsPerStrip_ = GetLe16(stripTable.data() + 2);
        // A count the table cannot hold means the table is not one.
        if (stripCount_ == 0 || stripCount_ > kMaxStrips) result = -5;
    }
    if (result == 0) {
        try {
            stripByteCounts.assign(stripCount_, 0);
        } catch (const std::bad_alloc&) {
            result = -6;
        }
    }
    if (result != 0) {
        Forget();
        CloseFile();
    }
    return result;
}

int Ig4Reader::StripExtent(uint16_t strip, Extent& extent) const {
    if (strip >= stripCount_) return -1;
    const uint8_t* offsets = stripTable.data() + kStripOffsetsAt;
    const uint32_t offset = GetLe32(offsets + 4 * size_t{strip});
    if (offset == 0) return -1;
    const bool last = strip + 1 == stripCount_;
    const uint32_t end = last ? imageBlockOffset_ : GetLe32(offsets + 4 * (size_t{strip} + 1));
    if (end <= offset || end > fileSize) return -3;
    extent = {offset, end - offset};
    return 0;
}

int Ig4Reader::ReadStripData(uint16_t strip) {
    Extent extent;
    const int result = StripExtent(strip, extent);
    if (result != 0 || strip >= stripByteCounts.size()) return result != 0 ? result : -1;
    stripByteCounts[strip] = extent.length;
    return ReadData(extent.offset, extent.length) ? 0 : -2;
}

uint16_t Ig4Reader::ReadableStrips(uint64_t& codedBytes) const {
    codedBytes = 0;
    uint16_t strips = 0;
    Extent extent;
    while (strips < stripCount_ && StripExtent(strips, extent) == 0) {
        codedBytes += extent.length;
        ++strips;
    }
    return strips;
}

// The page never holds more rows than the image block gives, whatever the
// strips decode to; each strip is decoded on its own against a white line.
void Ig4Reader::LoadPage(int, BilevelPage& page) {
    if (!IsOpen()) return;
    FreePagePixels(page);
    page.height = 0;
    uint64_t codedBytes = 0;
    const uint16_t strips = ReadableStrips(codedBytes);
    const int32_t rows = RowLimit(height, codedBytes);
    if (width == 0 || height == 0 || !IsAcceptablePageSize(static_cast<int32_t>(width), rows)) {
        NotePageSizeProblem(0, width, rows);
        return;
    }

    FaxDecoder decoder;
    decoder.cancel = cancel;
    decoder.InitG4(nullptr, ClampedSize(codedBytes), kLsbFirst, kG4NoOptions, kWhiteIsOne, 3);
    decoder.SetDimensions(static_cast<int32_t>(width), rows);
    decoder.DescribePage(page, kCodingG4);
    page.damage = {};
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(page.stride) * static_cast<size_t>(rows));
    if (!page.pixels) return;

    for (uint16_t i = 0; i < strips && page.height < rows && !Cancelled() && ReadStripData(i) == 0; ++i) {
        const int32_t room = rows - page.height;
        BilevelPage piece;
        decoder.InitG4(data.data(), ClampedSize(dataLength), kLsbFirst, kG4NoOptions, kWhiteIsOne, 3);
        decoder.SetDimensions(static_cast<int32_t>(width), RowLimit(static_cast<uint32_t>(room), dataLength));
        decoder.DecodeG4Page(piece);
        page.damage.Add(piece.damage, page.height);
        if (piece.height <= 0 || !piece.pixels || piece.stride != page.stride) continue;
        const int32_t taken = std::min(piece.height, room);
        std::memcpy(page.Row(page.height), piece.pixels.data(),
                    static_cast<size_t>(taken) * static_cast<size_t>(page.stride));
        page.height += taken;
    }
    page.resolutionUnit = 2;
    page.xResolution = page.yResolution = kResolution;
    if (orientation == 7) MirrorPage(page);
}

// The strips go out as they are, back to back as they lie in the file. A
// strip that cannot be read ends the page there, and the page is only as
// tall as the strips before it. The trailer's count of coded bytes is not
// needed: the strips' extents give it, and a count that disagreed with
// them would leave the strip table pointing outside the data written.
void Ig4Reader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    if (pageCount == 0 || !IsOpen() || width == 0 || height == 0) return;
    uint64_t codedBytes = 0;
    const uint16_t strips = ReadableStrips(codedBytes);
    Extent first;
    if (strips == 0 || codedBytes > std::numeric_limits<uint32_t>::max() || StripExtent(0, first) != 0) {
        return;
    }
    for (uint16_t i = 0; i < strips; ++i) {
        Extent extent;
        StripExtent(i, extent);
        stripByteCounts[i] = extent.length;
    }
    const auto length = static_cast<uint32_t>(codedBytes);
    if (!ReadData(first.offset, length)) return;
    uint32_t rows = height;
    if (strips < stripCount_ && rowsPerStrip_ > 0) {
        rows = std::min<uint32_t>(rows, uint32_t{strips} * rowsPerStrip_);
    }

    TiffWriter* writer = output.BeginPage(0);
    if (writer == nullptr) return;
    writer->SetCoding(kCodingG4, 0);
    writer->SetFillOrder(2);
    writer->SetSize(width, rows);
    writer->SetPageNumber(0, pageCount);
    writer->SetOrientation(orientation);
    uint32_t directory = 0;
    if (strips > 1) {
        writer->SetStrips(strips, rowsPerStrip_, stripByteCounts.data());
        directory = writer->AppendPageStrips(data.data(), length, kResolution, kResolution, 2);
    } else {
        directory = writer->AppendPage(data.data(), length, kResolution, kResolution, 2);
    }
    writer->WriteDirectory(directory);
}

}  // namespace quillon
