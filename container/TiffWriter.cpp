#include "container/TiffWriter.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "codec/BilevelPage.h"
#include "codec/ByteOrder.h"

namespace quillon {
namespace {

enum TiffType : uint16_t { kTypeAscii = 2, kTypeShort = 3, kTypeLong = 4, kTypeRational = 5 };

enum EntryIndex : size_t {
    kNewSubfileType,
    kImageWidth,
    kImageLength,
    kBitsPerSample,
    kCompression,
    kPhotometric,
    kFillOrder,
    kStripOffsets,
    kOrientation,
    kSamplesPerPixel,
    kRowsPerStrip,
    kStripByteCounts,
    kXResolution,
    kYResolution,
    kPlanarConfiguration,
    kCodingOptions,  // T4Options or T6Options, whichever the compression has
    kResolutionUnit,
    kPageNumber,
    kSoftware,
    kDateTime,
};

constexpr uint16_t kTagT4Options = 292;
constexpr uint16_t kTagT6Options = 293;
constexpr uint16_t kCompressionNone = 1;
constexpr uint16_t kCompressionG3 = 3;
constexpr uint16_t kCompressionG4 = 4;

constexpr uint32_t TwoShorts(uint16_t low, uint16_t high) { return uint32_t{low} | (uint32_t{high} << 16); }

// The directory of a fresh file. Compression starts as 1 with T4Options 0
// so that a page whose coding is not known, written before any page set a
// coding, still gives a valid TIFF file.
constexpr std::array<TiffEntry, kTiffEntryCount> kInitialEntries = {{
    {254, kTypeLong, 1, 2},  // one page of a multi-page document
    {256, kTypeLong, 1, 0},
    {257, kTypeLong, 1, 0},
    {258, kTypeShort, 1, 1},
    {259, kTypeShort, 1, kCompressionNone},
    {262, kTypeShort, 1, 0},
    {266, kTypeShort, 1, 1},
    {273, kTypeLong, 1, 0},
    {274, kTypeShort, 1, 1},
    {277, kTypeShort, 1, 1},
    {278, kTypeLong, 1, 0},
    {279, kTypeLong, 1, 0},
    {282, kTypeRational, 1, 0},
    {283, kTypeRational, 1, 0},
    {284, kTypeShort, 1, 1},
    {kTagT4Options, kTypeLong, 1, 0},
    {296, kTypeShort, 1, 2},
    {297, kTypeShort, 2, TwoShorts(0, 1)},
    // The Software text takes 22 bytes of the file, but its count ends at
    // the first zero: zeros inside an ASCII value would read as empty
    // strings, which TIFF readers warn about.
    {305, kTypeAscii, 17, 0},
    {306, kTypeAscii, 20, 0},
}};

constexpr EntryIndex kFixedEntries[] = {kNewSubfileType,  kBitsPerSample,       kPhotometric, kOrientation,
                                        kSamplesPerPixel, kPlanarConfiguration, kPageNumber};

constexpr char kSoftwareText[22] = "Brindlecot Works\0\0\0\0\0";
constexpr size_t kDateTimeBytes = 20;
constexpr uint32_t kSoftwareOffsetInTrailer = 16;
constexpr uint32_t kDateTimeOffsetInTrailer = kSoftwareOffsetInTrailer + sizeof kSoftwareText;
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kLinkBytes = 4;

struct CodingEntries {
    int coding;
    uint16_t compression;
    uint16_t optionsTag;
    uint32_t options;
};

// T4Options bit 0 is 2-D coding, bit 2 fill bits before EOL codes.
constexpr CodingEntries kCodingTable[] = {
    {kCodingUncompressed, 1, kTagT4Options, 0},
    {kCodingMhByteAligned, 2, kTagT4Options, 4},
    {kCodingMhWordAligned, 32771, kTagT4Options, 4},
    {kCodingG3OneD, 3, kTagT4Options, 4},
    {kCodingG3TwoD, 3, kTagT4Options, 5},
    {kCodingG4, kCompressionG4, kTagT6Options, 0},
    {kCodingPackBits, 32773, kTagT4Options, 0},
};

const CodingEntries* FindCoding(int coding) {
    for (const CodingEntries& row : kCodingTable) {
        if (row.coding == coding) return &row;
    }
    return nullptr;
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// "YYYY:MM:DD HH:MM:SS" and a zero byte. Fields out of range are clamped so
// that the text keeps its fixed length whatever the clock says.
void FormatDateTime(const std::tm& time, uint8_t* out) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d", Clamp(time.tm_year + 1900, 0, 9999),
                  Clamp(time.tm_mon + 1, 1, 12), Clamp(time.tm_mday, 1, 31), Clamp(time.tm_hour, 0, 23),
                  Clamp(time.tm_min, 0, 59), Clamp(time.tm_sec, 0, 60));
    std::copy(text, text + kDateTimeBytes - 1, out);
    out[kDateTimeBytes - 1] = 0;
}

// std::localtime fills one static record; the lock keeps two writers on
// different threads from reading each other's time.
std::tm LocalTimeNow() {
    static std::mutex lock;
    const std::time_t now = std::time(nullptr);
    const std::lock_guard<std::mutex> guard(lock);
    const std::tm* local = std::localtime(&now);
    return local != nullptr ? *local : std::tm{};
}

void PutRational(uint8_t* p, uint32_t numerator) {
    PutLe32(p, numerator);
    PutLe32(p + 4, 1);
}

}  // namespace

TiffWriter::TiffWriter() { ResetEntries(); }

TiffWriter::~TiffWriter() { Abandon(); }

bool TiffWriter::Create(const std::string& path, uint16_t byteOrderMark) {
    Close();
    ResetEntries();
    ClearStrips();
    pendingDirectory_ = 0;
    pagesWritten_ = 0;
    lastLink_ = 0;
    // Every number is written little-endian, so a big-endian source's "MM"
    // would misdescribe the file; only "FF" is kept beside "II".
    byteOrderMark_ = byteOrderMark == kByteOrderFaxwizard ? kByteOrderFaxwizard : kByteOrderIntel;
    ok_ = file_.Create(path);
    phase_ = ok_ ? Phase::kCreated : Phase::kNoFile;
    return ok_;
}

void TiffWriter::WriteHeader() {
    if (!ok_ || phase_ != Phase::kCreated) return;
    uint8_t header[kHeaderBytes];
    PutLe16(header, byteOrderMark_);
    PutLe16(header + 2, 42);
    // Until a page is appended the link points just past the header.
    PutLe32(header + 4, kHeaderBytes);
    if (Write(header, sizeof header)) {
        phase_ = Phase::kEndsWithLink;
        lastLink_ = kHeaderBytes - kLinkBytes;
    }
}

void TiffWriter::SetFixedEntries() {
    for (EntryIndex index : kFixedEntries) entries_[index] = kInitialEntries[index];
}

void TiffWriter::SetCoding(int coding, int photometric) {
    SetValue(kPhotometric, static_cast<uint8_t>(photometric));
    entries_[kCompression].type = kTypeShort;
    entries_[kCompression].count = 1;
    entries_[kCodingOptions].type = kTypeLong;
    entries_[kCodingOptions].count = 1;
    // A coding outside the table (detection failed) keeps what an earlier
    // page set, or the uncompressed start.
    const CodingEntries* row = FindCoding(coding);
    if (row == nullptr) return;
    SetValue(kCompression, row->compression);
    entries_[kCodingOptions].tag = row->optionsTag;
    SetValue(kCodingOptions, row->options);
}

void TiffWriter::SetPhotometric(uint16_t photometric) { SetValue(kPhotometric, photometric == 1 ? 1 : 0); }

void TiffWriter::SetSourceCompression(uint16_t compression, uint32_t t4Options, uint32_t t6Options) {
    SetEntry(kCompression, kTypeShort, 1, compression);
    const bool groupFour = compression == kCompressionG4;
    SetEntry(kCodingOptions, kTypeLong, 1, groupFour ? t6Options : t4Options);
    entries_[kCodingOptions].tag = groupFour ? kTagT6Options : kTagT4Options;
}

void TiffWriter::SetFillOrder(uint16_t fillOrder) { SetValue(kFillOrder, fillOrder); }

void TiffWriter::SetOrientation(uint16_t orientation) { SetValue(kOrientation, orientation); }

void TiffWriter::SetSize(uint32_t width, uint32_t height) {
    SetEntry(kImageWidth, kTypeLong, 1, width);
    SetEntry(kImageLength, kTypeLong, 1, height);
    SetValue(kRowsPerStrip, rowsPerStrip_ != 0 ? rowsPerStrip_ : height);
}

void TiffWriter::SetStrips(uint16_t count, uint32_t rowsPerStrip, const uint32_t* byteCounts) {
    ClearStrips();
    if (count == 0 || byteCounts == nullptr) return;
    try {
        stripByteCounts_.assign(byteCounts, byteCounts + count);
        stripOffsets_.resize(count);
    } catch (const std::bad_alloc&) {
        ClearStrips();
        Fail();
        return;
    }
    // A total past 32 bits wraps the later offsets, but such a table never
    // fits a page's data, and AppendPageStrips refuses it before use.
    for (size_t i = 0; i < count; ++i) {
        stripOffsets_[i] = static_cast<uint32_t>(stripBytesTotal_);
        stripBytesTotal_ += stripByteCounts_[i];
    }
    stripCount_ = count;
    rowsPerStrip_ = rowsPerStrip;
}

void TiffWriter::SetPageNumber(uint16_t index, uint16_t count) { SetValue(kPageNumber, TwoShorts(index, count)); }

uint32_t TiffWriter::AppendPage(const uint8_t* data, uint32_t length, uint32_t xResolution, uint32_t yResolution,
                                uint16_t unit) {
    PageLayout layout{};
    std::vector<uint8_t> tail;
    if (!PageCanBeAppended(data, length) || !PlanPage(length, 0, layout) ||
        !BuildPageTail(layout, xResolution, yResolution, false, tail)) {
        return 0;
    }
    const uint32_t directory = AppendLaidOutPage(data, length, layout, tail);
    if (directory == 0) return 0;
    SetEntry(kStripOffsets, kTypeLong, 1, layout.dataOffset);
    SetEntry(kStripByteCounts, kTypeLong, 1, length);
    // The whole page is one strip, whatever strip table came before.
    SetValue(kRowsPerStrip, Value(kImageLength));
    SetPageTrailerEntries(layout, xResolution, yResolution, unit);
    ClearStrips();
    return directory;
}

uint32_t TiffWriter::AppendPageStrips(const uint8_t* data, uint32_t length, uint32_t xResolution, uint32_t yResolution,
                                      uint16_t unit) {
    // A single strip's offset and count are the entry values themselves
    // (they fit the value field), so one strip is written the plain way.
    if (stripCount_ <= 1) return AppendPage(data, length, xResolution, yResolution, unit);
    if (!PageCanBeAppended(data, length)) return 0;
    if (stripBytesTotal_ > length) {
        // The strips would reach past the page's data into the tables.
        Fail();
        return 0;
    }
    const uint32_t tableBytes = 4u * stripCount_;
    PageLayout layout{};
    std::vector<uint8_t> tail;
    if (!PlanPage(length, 2 * tableBytes, layout) || !BuildPageTail(layout, xResolution, yResolution, true, tail)) {
        return 0;
    }
    const uint32_t directory = AppendLaidOutPage(data, length, layout, tail);
    if (directory == 0) return 0;
    SetEntry(kStripOffsets, kTypeLong, stripCount_, layout.stripTables);
    SetEntry(kStripByteCounts, kTypeLong, stripCount_, layout.stripTables + tableBytes);
    SetValue(kRowsPerStrip, rowsPerStrip_ != 0 ? rowsPerStrip_ : Value(kImageLength));
    SetPageTrailerEntries(layout, xResolution, yResolution, unit);
    ClearStrips();
    return directory;
}

void TiffWriter::WriteDirectory(uint32_t offset) {
    if (offset == 0 || !ok_) return;
    if (phase_ != Phase::kDirectoryPending || offset != pendingDirectory_) {
        Fail();
        return;
    }
    uint8_t directory[kTiffDirectoryBytes] = {};
    uint8_t* p = directory + 2;
    uint16_t written = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!EntryFits(i)) continue;
        const TiffEntry& entry = entries_[i];
        PutLe16(p, entry.tag);
        PutLe16(p + 2, entry.type);
        PutLe32(p + 4, entry.count);
        PutLe32(p + 8, entry.value);
        p += 12;
        ++written;
    }
    PutLe16(directory, written);
    PutLe32(p, 0);  // the next page patches this link
    if (!WriteAt(offset, directory, sizeof directory)) return;
    file_.Flush();
    phase_ = Phase::kEndsWithLink;
    pendingDirectory_ = 0;
    ++pagesWritten_;
    lastLink_ = offset + static_cast<uint32_t>(p - directory);
}

bool TiffWriter::Close() {
    // A link already points at the directory that was never written.
    if (phase_ == Phase::kDirectoryPending) Fail();
    const bool hadFile = file_.IsOpen();
    if (!ok_ || !hadFile) {
        file_.Abandon();
    } else if (!file_.Commit()) {
        Fail();
    }
    phase_ = Phase::kNoFile;
    return hadFile && ok_;
}

void TiffWriter::Abandon() {
    file_.Abandon();
    phase_ = Phase::kNoFile;
}

void TiffWriter::SetClock(std::function<std::tm()> clock) { clock_ = std::move(clock); }

void TiffWriter::ResetEntries() { entries_ = kInitialEntries; }

void TiffWriter::ClearStrips() {
    stripCount_ = 0;
    rowsPerStrip_ = 0;
    stripOffsets_.clear();
    stripByteCounts_.clear();
    stripBytesTotal_ = 0;
}

void TiffWriter::Fail() { ok_ = false; }

bool TiffWriter::Write(const void* bytes, size_t count) {
    if (count == 0) return true;
    if (file_.Write(bytes, count) == count) return true;
    Fail();
    return false;
}

bool TiffWriter::WriteAt(uint32_t offset, const void* bytes, size_t count) {
    if (!file_.Seek(offset)) {
        Fail();
        return false;
    }
    return Write(bytes, count);
}

bool TiffWriter::PageCanBeAppended(const uint8_t* data, uint32_t length) {
    if (!ok_) return false;
    // Out of order (no header, or the last page's directory unwritten) the
    // link to patch is not yet written.
    if (phase_ != Phase::kEndsWithLink || (data == nullptr && length > 0)) {
        Fail();
        return false;
    }
    return true;
}

// Each page goes at the end of the file: its data, the strip tables, the
// trailer, then its directory. Every offset must stay within 32 bits,
// including the end of the directory where the next page starts.
bool TiffWriter::PlanPage(uint32_t length, uint32_t stripTableBytes, PageLayout& layout) {
    if (!file_.SeekToEnd()) {
        Fail();
        return false;
    }
    const int64_t end = file_.Tell();
    const uint64_t pageEnd = uint64_t{length} + stripTableBytes + kTiffPageTrailerBytes + kTiffDirectoryBytes;
    if (end < kHeaderBytes || static_cast<uint64_t>(end) + pageEnd > std::numeric_limits<uint32_t>::max()) {
        Fail();
        return false;
    }
    layout.dataOffset = static_cast<uint32_t>(end);
    layout.stripTables = layout.dataOffset + length;
    layout.trailer = layout.stripTables + stripTableBytes;
    layout.directory = layout.trailer + kTiffPageTrailerBytes;
    return true;
}

// Everything between the page's data and its directory, in file order.
bool TiffWriter::BuildPageTail(const PageLayout& layout, uint32_t xResolution, uint32_t yResolution,
                               bool withStripTables, std::vector<uint8_t>& tail) {
    const size_t tableBytes = withStripTables ? 8 * size_t{stripCount_} : 0;
    try {
        tail.assign(tableBytes + kTiffPageTrailerBytes, 0);
    } catch (const std::bad_alloc&) {
        Fail();
        return false;
    }
    uint8_t* p = tail.data();
    if (withStripTables) {
        for (uint32_t offset : stripOffsets_) {
            PutLe32(p, layout.dataOffset + offset);
            p += 4;
        }
        for (uint32_t count : stripByteCounts_) {
            PutLe32(p, count);
            p += 4;
        }
    }
    PutRational(p, xResolution);
    PutRational(p + 8, yResolution);
    std::copy(std::begin(kSoftwareText), std::end(kSoftwareText), p + kSoftwareOffsetInTrailer);
    FormatDateTime(Now(), p + kDateTimeOffsetInTrailer);
    return true;
}

// The page is written before the link to it is patched, so a write that
// fails midway leaves the earlier pages a readable file.
uint32_t TiffWriter::AppendLaidOutPage(const uint8_t* data, uint32_t length, const PageLayout& layout,
                                       const std::vector<uint8_t>& tail) {
    uint8_t link[kLinkBytes];
    PutLe32(link, layout.directory);
    if (!WriteAt(layout.dataOffset, data, length) || !Write(tail.data(), tail.size()) ||
        !WriteAt(lastLink_, link, sizeof link)) {
        return 0;
    }
    phase_ = Phase::kDirectoryPending;
    pendingDirectory_ = layout.directory;
    return layout.directory;
}

void TiffWriter::SetPageTrailerEntries(const PageLayout& layout, uint32_t xResolution, uint32_t yResolution,
                                       uint16_t unit) {
    resolutionKnown_ = {xResolution != 0, yResolution != 0};
    SetValue(kXResolution, layout.trailer);
    SetValue(kYResolution, layout.trailer + 8);
    SetValue(kSoftware, layout.trailer + kSoftwareOffsetInTrailer);
    SetValue(kDateTime, layout.trailer + kDateTimeOffsetInTrailer);
    SetValue(kResolutionUnit, unit);
}

// libtiff warns of T4Options and T6Options on pages of another coding, and
// of a resolution of 0, which says nothing a reader could use.
bool TiffWriter::EntryFits(size_t index) const {
    switch (index) {
        case kCodingOptions: {
            const uint32_t compression = Value(kCompression);
            return entries_[index].tag == kTagT6Options ? compression == kCompressionG4 : compression == kCompressionG3;
        }
        case kXResolution: return resolutionKnown_[0];
        case kYResolution: return resolutionKnown_[1];
        default: return true;
    }
}

void TiffWriter::SetEntry(size_t index, uint16_t type, uint32_t count, uint32_t value) {
    entries_[index].type = type;
    entries_[index].count = count;
    entries_[index].value = value;
}

std::tm TiffWriter::Now() const {
    if (!clock_) return LocalTimeNow();
    try {
        return clock_();
    } catch (...) {
        return LocalTimeNow();
    }
}

}  // namespace quillon
