#include "container/TiffReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "codec/ByteOrder.h"
#include "codec/FaxDecoder.h"
#include "container/BitmapStrips.h"
#include "container/TiffProblems.h"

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
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagT4Options = 292,
    kTagT6Options = 293,
    kTagResolutionUnit = 296,
    kTagPageNumber = 297,
    kTagTileWidth = 322,
    kTagTileOffsets = 324,
};

constexpr uint16_t kTiffTypeByte = 1;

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
    header.fill(0);
    const auto refuse = [this](int result) {
        NotePageProblem(0, HeaderProblem(result, header));
        CloseFile();
        return result;
    };
    if (!file.ReadAt(0, header.data(), header.size())) return refuse(-3);
    const uint16_t mark = GetLe16(header.data());
    if (mark != kTiffMarkIntel && mark != kTiffMarkMotorola && mark != kTiffMarkFaxwizard) return refuse(-4);
    bigEndian_ = mark == kTiffMarkMotorola;
    if (To16(header.data() + 2) != 42) return refuse(-4);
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
    if (firstDirectory_ == 0) NotePageProblem(0, DirectoryProblem(-1, 0));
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

// The entry's first value: TIFF lets a writer type any of these numbers
// SHORT or LONG (and some write BYTE), and in a big-endian file a SHORT
// sits in the first two bytes of the value field, so the type decides
// which bytes are the number. Other types are read as a SHORT.
uint32_t TiffReader::EntryNumber(const TiffStoredEntry& entry) const {
    switch (entry.type) {
        case kTiffTypeLong: return To32(entry.value.data());
        case kTiffTypeByte: return entry.value[0];
        default: return To16(entry.value.data());
    }
}

// The first value of an entry that may hold one per sample: past what the
// value field holds, the field is the offset of the values.
uint32_t TiffReader::FirstOfMany(const TiffStoredEntry& entry) {
    const bool isShort = entry.type == kTiffTypeShort;
    if (entry.count <= (isShort ? 2u : 1u) || (!isShort && entry.type != kTiffTypeLong)) return EntryNumber(entry);
    const uint32_t at = To32(entry.value.data());
    if (isShort) {
        uint16_t value = 0;
        return Read16At(at, value) ? value : 0;
    }
    uint32_t value = 0;
    return Read32At(at, value) ? value : 0;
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
        const uint32_t number = EntryNumber(e);
        const uint16_t small = ClampTo16(number);
        switch (e.tag) {
            case kTagImageWidth: tags.imageWidth = number; break;
            case kTagImageLength: tags.imageLength = number; break;
            case kTagRowsPerStrip: tags.rowsPerStrip = number; break;
            case kTagBitsPerSample: tags.bitsPerSample = ClampTo16(FirstOfMany(e)); break;
            case kTagSamplesPerPixel: tags.samplesPerPixel = small; break;
            case kTagCompression: tags.compression = small; break;
            case kTagPhotometric: tags.photometric = small; break;
            case kTagFillOrder: tags.fillOrder = small; break;
            case kTagOrientation: tags.orientation = small; break;
            case kTagResolutionUnit: tags.resolutionUnit = small; break;
            // A rational's value field holds its 32-bit offset.
            case kTagXResolution: tags.xResolution = ReadRational(To32(e.value.data())); break;
            case kTagYResolution: tags.yResolution = ReadRational(To32(e.value.data())); break;
            case kTagT4Options: tags.t4Options = number; break;
            case kTagT6Options: tags.t6Options = number; break;
            case kTagTileWidth:
            case kTagTileOffsets: tags.tiled = true; break;
            case kTagPageNumber: tags.pageNumber = {To16(e.value.data()), To16(e.value.data() + 2)}; break;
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
bool TiffReader::StripValue(const std::array<uint8_t, 4>& field, uint16_t type, uint32_t count, uint32_t index,
                            uint32_t& value) {
    if (index >= count) return false;
    const bool isLong = type == kTiffTypeLong;
    if (count == 1) {
        value = isLong ? To32(field.data()) : To16(field.data());
        return true;
    }
    if (count == 2 && !isLong) {
        value = To16(field.data() + size_t{2} * index);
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
        byteCounts.push_back(BytesInFile({offset, count}));
        offsets.push_back(offset);
        total += byteCounts.back();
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

void TiffReader::DecodeStrip(BilevelPage& page, const uint8_t* coded, uint32_t length, const TiffPageTags& tags,
                             uint32_t strip, int32_t rowLimit, int32_t bitmapRows) {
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
    const int32_t rows =
        bitmapRows >= 0 ? bitmapRows : static_cast<int32_t>(std::min<uint32_t>(StripRows(tags, strip), INT32_MAX));
    BitmapStripFormat bitmap{tags.photometric, tags.fillOrder, width, rows};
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

// The strip's byte count, cut to what the file holds: a file cut short
// keeps the rows its last strip still codes.
uint32_t TiffReader::BytesInFile(const StripLocation& strip) const {
    if (strip.offset >= fileSize) return 0;
    return std::min(strip.byteCount, fileSize - strip.offset);
}

bool TiffReader::RowsPerStripHolds(const TiffPageTags& tags) const {
    if (tags.rowsPerStrip == 0) return tags.stripCount <= 1;
    const uint32_t rowsPerStrip = std::min(tags.rowsPerStrip, tags.imageLength);
    const uint32_t stripsNeeded = (tags.imageLength - 1) / rowsPerStrip + 1;
    return tags.stripCount <= stripsNeeded;
}

// The rows strip `strip` may give the page where RowsPerStrip holds: that
// many (libtiff drops rows a strip codes past them), and the last strip
// read takes all that is left, so a single strip whose RowsPerStrip
// understates it still gives the whole page.
int32_t TiffReader::StripShare(const TiffPageTags& tags, uint32_t strip, uint32_t strips, int32_t rowsSoFar) const {
    const int32_t left = static_cast<int32_t>(tags.imageLength) - rowsSoFar;
    if (strip + 1 == strips) return left;
    const uint32_t rowsPerStrip = tags.rowsPerStrip == 0 ? tags.imageLength : tags.rowsPerStrip;
    return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(left), rowsPerStrip));
}

// Decodes strip `strip` into `piece` with the rows it may give the page,
// `lastRows` being what the strip before it gave. Where RowsPerStrip does
// not hold, a strip gives the rows it codes. The decoder reserves the
// rows it may fill and clears those it did not, so a fax strip is first
// allowed one row more than the strip before gave, and twice as many again
// only while it fills what it is allowed (and its bytes, a bit a row at
// least, can code more): a strip that codes no row costs no more than the
// one before it coded, and the page's strips together reserve a few
// rasters at most.
void TiffReader::DecodeStripRows(BilevelPage& piece, const uint8_t* coded, uint32_t length, const TiffPageTags& tags,
                                 uint32_t strip, uint32_t strips, int32_t rowsSoFar, int32_t lastRows) {
    if (RowsPerStripHolds(tags)) {
        DecodeStrip(piece, coded, length, tags, strip, StripShare(tags, strip, strips, rowsSoFar));
        return;
    }
    const int32_t bitmapRows = BitmapRowsHeld(tags, coded, length, rowsSoFar);
    const bool fax = tags.compression != 1 && tags.compression != 32773;
    const int64_t ceiling = std::min<int64_t>(int64_t{tags.imageLength} - rowsSoFar, int64_t{length} * 8 + 1);
    int64_t allowed = std::min<int64_t>(ceiling, int64_t{std::max(lastRows, 0)} + 1);
    for (;;) {
        DecodeStrip(piece, coded, length, tags, strip, static_cast<int32_t>(allowed), bitmapRows);
        if (!fax || piece.height < allowed || allowed >= ceiling) return;
        allowed = std::min(ceiling, allowed * 2);
    }
}

// The rows a bitmap strip of `length` bytes holds when RowsPerStrip does
// not say (-1 where it does): whole rows of data, or of unpacked data, no
// more than the image has left.
int32_t TiffReader::BitmapRowsHeld(const TiffPageTags& tags, const uint8_t* coded, uint32_t length,
                                   int32_t rowsSoFar) const {
    if (RowsPerStripHolds(tags)) return -1;
    const int32_t left = static_cast<int32_t>(tags.imageLength) - rowsSoFar;
    const size_t rowBytes = (size_t{tags.imageWidth} + 7) / 8;
    const size_t capacity = rowBytes * tags.imageLength;
    size_t bytes = length;
    // Bit-reversed PackBits has its headers reversed too; such a strip
    // keeps the rows the image has left.
    if (tags.compression == 32773) bytes = tags.fillOrder == 1 ? UnpackedLength(coded, length, capacity) : capacity;
    return static_cast<int32_t>(std::min(std::min(bytes, capacity) / rowBytes, static_cast<size_t>(left)));
}

// Adds the rows of a strip's page to the page's raster (made at the first
// strip, with every field of that strip's page but its rows). false when
// the page is complete or no raster can be had.
bool TiffReader::StackStrip(const TiffPageTags& tags, uint32_t strip, BilevelPage& piece, BilevelPage& page) {
    const size_t rowBytes = (size_t{tags.imageWidth} + 7) / 8;
    if (strip == 0) {
        PixelBuffer rows = PixelBuffer::Allocate(rowBytes * tags.imageLength);
        if (!rows) return false;
        // The page takes the strip's fields; the strip keeps its rows and
        // their count, which are copied below.
        std::swap(page, piece);
        piece.height = page.height;
        piece.pixels = std::exchange(page.pixels, std::move(rows));
        page.height = 0;
    }
    if (strip > 0) page.damage.Add(piece.damage, page.height);
    const auto stride = static_cast<size_t>(page.stride);
    if (piece.height <= 0 || !piece.pixels || stride != rowBytes) return true;
    const int32_t room = static_cast<int32_t>(tags.imageLength) - page.height;
    const int32_t rows = std::min(piece.height, room);
    if (rows <= 0) return false;
    std::memcpy(page.Row(page.height), piece.pixels.data(), static_cast<size_t>(rows) * stride);
    page.height += rows;
    return page.height < static_cast<int32_t>(tags.imageLength);
}

// A fax page that ends short of its ImageLength lost its last rows to
// damage the decoder could not get past (Group 4 has nothing to
// resynchronise on) or to a cut: they count as damaged lines, beyond
// those dropped along the way, which the page lacks as well.
void TiffReader::DecodePage(const TiffPageTags& tags, BilevelPage& page) {
    page.damage = {};
    DecodeStrips(tags, page);
    const bool fax = tags.compression != 1 && tags.compression != 32773;
    if (!fax || page.width <= 0 || page.height <= 0) return;
    const int64_t lost = int64_t{tags.imageLength} - page.height - page.damage.lines;
    if (lost > 0) page.damage.Drop(page.height, static_cast<int32_t>(std::min<int64_t>(lost, INT32_MAX)));
}

// Strips are decoded one by one and stacked; the first strip's page gives
// the page its fields. The page never holds more than imageLength rows.
void TiffReader::DecodeStrips(const TiffPageTags& tags, BilevelPage& page) {
    FreePagePixels(page);
    // libtiff reads a page with tile tags as tiles, whatever strips it has.
    if (tags.imageLength == 0 || tags.tiled || tags.bitsPerSample != 1 || tags.samplesPerPixel != 1 ||
        tags.imageWidth > INT32_MAX || tags.imageLength > INT32_MAX ||
        !IsAcceptablePageSize(static_cast<int32_t>(tags.imageWidth), static_cast<int32_t>(tags.imageLength))) {
        page.width = page.height = 0;
        return;
    }
    const size_t rowBytes = (size_t{tags.imageWidth} + 7) / 8;
    page.width = page.height = 0;
    dataLength = 0;

    // Strips of a well-formed file neither overlap nor outnumber the rows;
    // reading more than the file holds can only go round in circles.
    // Where RowsPerStrip holds, the image needs no more strips than it
    // gives.
    uint64_t bytesRead = 0;
    uint32_t strips = std::min(tags.stripCount, tags.imageLength);
    if (RowsPerStripHolds(tags) && tags.rowsPerStrip != 0) {
        const uint32_t rowsPerStrip = std::min(tags.rowsPerStrip, tags.imageLength);
        strips = std::min(strips, (tags.imageLength - 1) / rowsPerStrip + 1);
    }
    int32_t lastRows = 0;
    for (uint32_t i = 0; i < strips && !Cancelled(); ++i) {
        const StripLocation strip = ReadStripLocation(i, tags);
        const uint32_t length = BytesInFile(strip);
        if (length == 0) break;
        bytesRead += length;
        if (bytesRead > fileSize || !ReadData(strip.offset, length)) break;
        BilevelPage piece;
        DecodeStripRows(piece, data.data(), length, tags, i, strips, page.height, lastRows);
        lastRows = piece.height;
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
        if (!StackStrip(tags, i, piece, page)) return;
    }
}

uint32_t TiffReader::RowsPerStripCoded(const TiffPageTags& tags) {
    if (tags.imageLength == 0 || tags.tiled || tags.bitsPerSample != 1 || tags.samplesPerPixel != 1) return 0;
    const uint32_t strips = std::min(tags.stripCount, tags.imageLength);
    uint32_t rowsPerStrip = 0;
    int32_t rowsSoFar = 0;
    uint64_t bytesRead = 0;
    for (uint32_t i = 0; i < strips && rowsSoFar < static_cast<int32_t>(tags.imageLength); ++i) {
        const StripLocation strip = ReadStripLocation(i, tags);
        const uint32_t length = BytesInFile(strip);
        bytesRead += length;
        if (length == 0 || bytesRead > fileSize || !ReadData(strip.offset, length)) return 0;
        BilevelPage piece;
        DecodeStripRows(piece, data.data(), length, tags, i, strips, rowsSoFar, static_cast<int32_t>(rowsPerStrip));
        const auto rows = static_cast<uint32_t>(std::max(piece.height, 0));
        if (rows == 0 || (rowsPerStrip != 0 && rows > rowsPerStrip)) return 0;
        // Only the last strip may hold fewer rows than the others.
        if (rowsPerStrip != 0 && rows < rowsPerStrip && i + 1 < strips) return 0;
        if (rowsPerStrip == 0) rowsPerStrip = rows;
        rowsSoFar += static_cast<int32_t>(rows);
    }
    return rowsPerStrip;
}

// The directory of page `index` into `entries`: its entry count, or 0
// with the reason noted. A directory whose next-page link is cut off by
// the end of the file still holds the page.
int TiffReader::ReadPageDirectory(int index) {
    const uint32_t offset = pageTable.Entry(index);
    const int n = ReadDirectory(offset);
    if (n == -5 && !entries.empty()) return static_cast<int>(entries.size());
    if (n > 0) return n;
    NotePageProblem(index, n == 0 ? "unreadable: its directory has no entries" : DirectoryProblem(n, offset));
    return 0;
}

void TiffReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    if (index < 0 || index >= pageTable.count()) return;
    const int n = ReadPageDirectory(index);
    if (n <= 0) {
        FreePagePixels(page);
        page.width = page.height = 0;
        return;
    }
    TiffPageTags tags;
    ParseTags(n, tags);
    const std::string why = PageTagsProblem(tags);
    if (!why.empty()) NotePageProblem(index, why);
    NotePageSizeProblem(index, tags.imageWidth, tags.imageLength);
    DecodePage(tags, page);
    page.resolutionUnit = static_cast<uint8_t>(tags.resolutionUnit);
    page.xResolution = ClampTo16(Divide(tags.xResolution));
    page.yResolution = tags.yResolution.denominator == 0 ? page.xResolution : ClampTo16(Divide(tags.yResolution));
}

}  // namespace quillon
