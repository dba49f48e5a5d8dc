#include "document/TiffReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"
#include "document/BitmapStrips.h"

namespace quillon {

namespace {

enum TiffTag : uint16_t {
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagFillOrder = 266,
    kTagStripOffsets = 273,
    kTagOrientation = 274,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagT4Options = 292,
    kTagT6Options = 293,
    kTagResolutionUnit = 296,
    kTagPageNumber = 297,
};

constexpr uint32_t kEntryBytes = 12;

uint16_t ClampTo16(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }

uint32_t Divide(const TiffRational& r) { return r.denominator == 0 ? 0 : r.numerator / r.denominator; }

}  // namespace

uint16_t TiffReader::To16(const uint8_t* p) const { return bigEndian_ ? GetBe16(p) : GetLe16(p); }
uint32_t TiffReader::To32(const uint8_t* p) const { return bigEndian_ ? GetBe32(p) : GetLe32(p); }

bool TiffReader::Read16At(uint32_t offset, uint16_t& value) {
    uint8_t b[2];
    if (!file.ReadAt(offset, b, 2)) return false;
    value = To16(b);
    return true;
}

bool TiffReader::Read32At(uint32_t offset, uint32_t& value) {
    uint8_t b[4];
    if (!file.ReadAt(offset, b, 4)) return false;
    value = To32(b);
    return true;
}

int TiffReader::CheckSignature() {
    if (!IsOpen()) return -1;
    if (!file.ReadAt(0, header.data(), header.size())) {
        CloseFile();
        return -3;
    }
    const uint16_t mark = GetLe16(header.data());
    if (mark != kTiffMarkIntel && mark != kTiffMarkMotorola && mark != kTiffMarkFaxwizard) {
        CloseFile();
        return -4;
    }
    bigEndian_ = mark == kTiffMarkMotorola;
    if (To16(header.data() + 2) != 42) {
        CloseFile();
        return -4;
    }
    firstDirectory_ = To32(header.data() + 4);
    directoryOffset = 0;
    nextDirectoryOffset = firstDirectory_;
    return 0;
}

uint16_t TiffReader::CountPages() {
    pageTable.Clear();
    std::unordered_set<uint32_t> seen;
    uint32_t offset = firstDirectory_;
    while (offset != 0 && seen.insert(offset).second) {
        if (pageTable.Add(offset) != 0) break;
        uint16_t count = 0;
        if (!Read16At(offset, count)) break;
        const uint64_t next = uint64_t{offset} + 2 + uint64_t{kEntryBytes} * count;
        uint32_t nextOffset = 0;
        if (next > UINT32_MAX || !Read32At(static_cast<uint32_t>(next), nextOffset)) break;
        offset = nextOffset;
    }
    return pageTable.count();
}

int TiffReader::ReadDirectory(uint32_t offset) {
    if (offset == 0) return -1;
    uint16_t count = 0;
    if (!Read16At(offset, count)) return -2;
    std::vector<uint8_t> raw;
    try {
        raw.resize(size_t{kEntryBytes} * count);
        entries.assign(count, TiffStoredEntry{});
    } catch (const std::bad_alloc&) {
        entries.clear();
        return -3;
    }
    if (!raw.empty() && !file.ReadExact(raw.data(), raw.size())) {
        entries.clear();
        return -4;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = raw.data() + i * kEntryBytes;
        entries[i].tag = To16(e);
        entries[i].type = To16(e + 2);
        entries[i].count = To32(e + 4);
        std::memcpy(entries[i].value.data(), e + 8, 4);
    }
    directoryOffset = nextDirectoryOffset;
    uint8_t next[4];
    if (!file.ReadExact(next, 4)) return -5;
    nextDirectoryOffset = To32(next);
    return count;
}

// A LONG value as 32 bits, anything else as the first SHORT.
uint32_t TiffReader::EntryNumber(const TiffStoredEntry& entry) const {
    return entry.type == kTiffTypeLong ? To32(entry.value.data()) : To16(entry.value.data());
}

TiffRational TiffReader::ReadRational(uint32_t offset) {
    TiffRational r;
    if (!Read32At(offset, r.numerator) || !Read32At(offset + 4, r.denominator)) return {};
    return r;
}

void TiffReader::ParseTags(int entryCount, TiffPageTags& tags) {
    tags = TiffPageTags{};
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(entryCount, 0)), entries.size());
    for (size_t i = 0; i < n; ++i) {
        const TiffStoredEntry& e = entries[i];
        const uint16_t first = To16(e.value.data());
        switch (e.tag) {
            case kTagImageWidth: tags.imageWidth = EntryNumber(e); break;
            case kTagImageLength: tags.imageLength = EntryNumber(e); break;
            case kTagRowsPerStrip: tags.rowsPerStrip = EntryNumber(e); break;
            case kTagBitsPerSample: tags.bitsPerSample = first; break;
            case kTagCompression: tags.compression = first; break;
            case kTagPhotometric: tags.photometric = first; break;
            case kTagFillOrder: tags.fillOrder = first; break;
            case kTagOrientation: tags.orientation = first; break;
            case kTagResolutionUnit: tags.resolutionUnit = first; break;
            // A rational's value field holds its 32-bit offset.
            case kTagXResolution: tags.xResolution = ReadRational(To32(e.value.data())); break;
            case kTagYResolution: tags.yResolution = ReadRational(To32(e.value.data())); break;
            case kTagT4Options: tags.t4Options = To32(e.value.data()); break;
            case kTagT6Options: tags.t6Options = To32(e.value.data()); break;
            case kTagPageNumber:
                tags.pageNumber = {first, To16(e.value.data() + 2)};
                break;
            case kTagStripOffsets:
                tags.stripCount = e.count;
                tags.stripOffsetsType = e.type;
                tags.stripOffsets = e.value;
                break;
            case kTagStripByteCounts:
                tags.stripByteCountsType = e.type;
                tags.stripByteCounts = e.value;
                break;
            default: break;
        }
    }
}

// Value `index` of a strip table whose entry holds `count` values of
// `type`: in the entry itself when they fit in its four bytes, else read
// from the array the entry points at.
bool TiffReader::StripValue(const std::array<uint8_t, 4>& field, uint16_t type, uint32_t count,
                            uint32_t index, uint32_t& value) {
    if (index >= count) return false;
    const bool isLong = type == kTiffTypeLong;
    if (count == 1) {
        value = isLong ? To32(field.data()) : To16(field.data());
        return true;
    }
    if (count == 2 && !isLong) {
        value = To16(field.data() + 2 * index);
        return true;
    }
    const uint64_t at = uint64_t{To32(field.data())} + uint64_t{index} * (isLong ? 4 : 2);
    if (at > UINT32_MAX) return false;
    if (isLong) return Read32At(static_cast<uint32_t>(at), value);
    uint16_t v16 = 0;
    if (!Read16At(static_cast<uint32_t>(at), v16)) return false;
    value = v16;
    return true;
}

StripLocation TiffReader::ReadStripLocation(uint32_t strip, const TiffPageTags& tags) {
    StripLocation where;
    dataLength = 0;
    if (strip >= tags.stripCount) return where;
    if (!StripValue(tags.stripByteCounts, tags.stripByteCountsType, tags.stripCount, strip, where.byteCount) ||
        !StripValue(tags.stripOffsets, tags.stripOffsetsType, tags.stripCount, strip, where.offset)) {
        return {};
    }
    dataLength = where.byteCount;
    return where;
}

bool TiffReader::ReadStripTables(const TiffPageTags& tags, std::vector<uint32_t>& byteCounts,
                                 std::vector<uint32_t>& offsets) {
    byteCounts.clear();
    offsets.clear();
    dataLength = 0;
    // Each value takes at least two bytes of the file, so a count beyond
    // that is a lie; refuse it before allocating.
    if (tags.stripCount > fileSize / 2 + 1) return false;
    uint64_t total = 0;
    try {
        byteCounts.reserve(tags.stripCount);
        offsets.reserve(tags.stripCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < tags.stripCount; ++i) {
        uint32_t count = 0;
        uint32_t offset = 0;
        if (!StripValue(tags.stripByteCounts, tags.stripByteCountsType, tags.stripCount, i, count) ||
            !StripValue(tags.stripOffsets, tags.stripOffsetsType, tags.stripCount, i, offset)) {
            return false;
        }
        byteCounts.push_back(count);
        offsets.push_back(offset);
        total += count;
    }
    dataLength = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    return total <= UINT32_MAX;
}

int TiffReader::ReadAllStrips(const TiffPageTags& tags) {
    std::vector<uint32_t> byteCounts;
    std::vector<uint32_t> offsets;
    if (!ReadStripTables(tags, byteCounts, offsets)) return -1;
    const uint32_t total = dataLength;
    if (total == 0 || tags.imageLength == 0 || total > fileSize) return -1;
    try {
        data.assign(total, 0);
    } catch (const std::bad_alloc&) {
        data.clear();
        return -1;
    }
    size_t at = 0;
    for (size_t i = 0; i < byteCounts.size(); ++i) {
        if (offsets[i] > fileSize || byteCounts[i] > fileSize - offsets[i]) return -1;
        if (byteCounts[i] > 0 && !file.ReadAt(offsets[i], data.data() + at, byteCounts[i])) return -1;
        at += byteCounts[i];
    }
    dataLength = total;
    return 0;
}

// Rows of strip `strip` for the byte-oriented decoders.
uint32_t TiffReader::StripRows(const TiffPageTags& tags, uint32_t strip) const {
    if (tags.rowsPerStrip == 0) return tags.imageLength;
    uint32_t rows = tags.rowsPerStrip;
    if (strip + 1 == tags.stripCount) {
        const uint32_t rest = tags.imageLength % tags.rowsPerStrip;
        if (rest != 0) rows = rest;
    }
    return std::min(rows, tags.imageLength);
}

void TiffReader::DecodeStrip(BilevelPage& page, const uint8_t* coded, uint32_t length,
                             const TiffPageTags& tags, uint32_t strip, int32_t rowLimit) {
    if (tags.bitsPerSample != 1) return;
    const auto width = static_cast<int32_t>(std::min<uint32_t>(tags.imageWidth, INT32_MAX));
    // The page assembly keeps no more rows than the image has left, so a
    // fax strip need not hold more either.
    const int32_t imageRows = static_cast<int32_t>(std::min<uint32_t>(tags.imageLength, INT32_MAX));
    const int32_t height = rowLimit > 0 ? std::min(rowLimit, imageRows) : imageRows;
    const auto bitOrder = static_cast<uint8_t>(tags.fillOrder);
    const auto size = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
    // CCITT runs are coded white and black, but a min-is-black file codes
    // the picture's white as the runs' black: its pages carry the sense
    // that makes them show as libtiff shows them.
    const uint8_t sense = kWhiteIsOne;
    const uint8_t pictureSense = tags.photometric == 1 ? kBlackIsOne : kWhiteIsOne;
    FaxDecoder decoder;
    decoder.cancel = cancel;
    auto decodeG3 = [&](uint8_t coding) {
        decoder.Init(coded, size, bitOrder, coding, sense);
        decoder.SetDimensions(width, height);
        decoder.DecodePage(page);
    };
    BitmapStripFormat bitmap{tags.photometric, tags.fillOrder, width,
                             static_cast<int32_t>(std::min<uint32_t>(StripRows(tags, strip), INT32_MAX))};
    const bool fax = tags.compression != 1 && tags.compression != 32773;
    switch (tags.compression) {
        case 1: DecodeUncompressedStrip(coded, length, bitmap, page); break;
        case 2: decodeG3(kCodingMhByteAligned); break;
        case 3: decodeG3((tags.t4Options & 1) ? kCodingG3TwoD : kCodingG3OneD); break;
        case 4:
            decoder.InitG4(coded, size, bitOrder, static_cast<uint8_t>(tags.t6Options), sense, 3);
            decoder.SetDimensions(width, height);
            decoder.DecodeG4Page(page);
            break;
        case 32771: decodeG3(kCodingMhWordAligned); break;
        case 32773: DecodePackBitsStrip(coded, length, bitmap, page); break;
        default: break;
    }
    if (fax && page.width > 0) page.pixelSense = pictureSense;
}

// Strips are decoded one by one and stacked; the first strip's page gives
// the page its fields. The page never holds more than imageLength rows.
void TiffReader::DecodePage(const TiffPageTags& tags, BilevelPage& page) {
    if (tags.imageLength == 0) return;
    FreePagePixels(page);
    if (tags.bitsPerSample != 1 || tags.imageWidth > INT32_MAX || tags.imageLength > INT32_MAX ||
        !IsAcceptablePageSize(static_cast<int32_t>(tags.imageWidth), static_cast<int32_t>(tags.imageLength))) {
        page.width = page.height = 0;
        return;
    }
    const size_t rowBytes = (size_t{tags.imageWidth} + 7) / 8;
    page.width = page.height = 0;
    dataLength = 0;

    // Strips of a well-formed file neither overlap nor outnumber the rows;
    // reading more than the file holds can only go round in circles.
    // Nor do they hold more than RowsPerStrip rows each, so the image needs
    // no more strips than that gives, and a fax strip is decoded into no
    // more rows than its share: the decoder reserves the rows it may fill,
    // and strips that decode to nothing would otherwise each reserve the
    // rest of the image, a raster per strip. The last strip read takes all
    // that is left, so a single strip whose RowsPerStrip understates it
    // still gives the whole page.
    uint64_t bytesRead = 0;
    const uint32_t rowsPerStrip =
        tags.rowsPerStrip == 0 ? tags.imageLength : std::min(tags.rowsPerStrip, tags.imageLength);
    const uint32_t stripsNeeded = (tags.imageLength - 1) / rowsPerStrip + 1;
    const uint32_t strips = std::min({tags.stripCount, tags.imageLength, stripsNeeded});
    for (uint32_t i = 0; i < strips && !Cancelled(); ++i) {
        const StripLocation strip = ReadStripLocation(i, tags);
        if (strip.byteCount == 0) break;
        bytesRead += strip.byteCount;
        if (bytesRead > fileSize || !ReadData(strip.offset, strip.byteCount)) break;
        const int32_t left = static_cast<int32_t>(tags.imageLength) - page.height;
        const int32_t share = i + 1 < strips ? std::min(left, static_cast<int32_t>(rowsPerStrip)) : left;
        BilevelPage piece;
        DecodeStrip(piece, data.data(), strip.byteCount, tags, i, share);
        if (strips == 1) {
            // A page of one strip, the usual fax page, is that strip's page:
            // its rows need neither a second raster nor a copy.
            page = std::move(piece);
            if (!page.pixels || static_cast<size_t>(page.stride) != rowBytes) {
                FreePagePixels(page);
                page.height = 0;
            }
            return;
        }
        if (i == 0) {
            // Every field of the first strip's page but its rows, which are
            // stacked into a raster of the whole image.
            PixelBuffer rows = PixelBuffer::Allocate(rowBytes * tags.imageLength);
            if (!rows) return;
            page = std::move(piece);
            piece.pixels = std::move(page.pixels);
            page.pixels = std::move(rows);
            page.height = 0;
        }
        const auto stride = static_cast<size_t>(page.stride);
        if (piece.height <= 0 || !piece.pixels || stride != rowBytes) continue;
        const int32_t room = static_cast<int32_t>(tags.imageLength) - page.height;
        const int32_t rows = std::min(piece.height, room);
        if (rows <= 0) break;
        std::memcpy(page.Row(page.height), piece.pixels.data(), static_cast<size_t>(rows) * stride);
        page.height += rows;
        if (page.height == static_cast<int32_t>(tags.imageLength)) break;
    }
}

void TiffReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    const int n = ReadDirectory(pageTable.Entry(index));
    if (n <= 0) return;
    TiffPageTags tags;
    ParseTags(n, tags);
    NotePageSizeProblem(index, tags.imageWidth, tags.imageLength);
    DecodePage(tags, page);
    page.resolutionUnit = static_cast<uint8_t>(tags.resolutionUnit);
    page.xResolution = ClampTo16(Divide(tags.xResolution));
    page.yResolution = tags.yResolution.denominator == 0 ? page.xResolution : ClampTo16(Divide(tags.yResolution));
}

}  // namespace quillon
