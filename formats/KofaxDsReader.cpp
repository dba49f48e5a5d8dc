#include "formats/KofaxDsReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "codec/ByteOrder.h"
#include "container/PackBits.h"
#include "container/TiffReader.h"

namespace quillon {

namespace {

constexpr uint16_t kHeaderMark = 0xCAFD;
constexpr size_t kHeaderTextAt = 6;
// A record's text fills the bytes before its two lengths.
constexpr size_t kRecordTextBytes = 47;
constexpr size_t kPayloadLengthAt = 47;
constexpr size_t kSkippedLengthAt = 51;

// Text up to its terminating zero, or the whole field when it has none.
std::string_view FieldText(const uint8_t* field, size_t bytes) {
    const auto* text = reinterpret_cast<const char*>(field);
    const void* zero = std::memchr(text, 0, bytes);
    return {text, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : bytes};
}

// Rows packed to whole bytes, as a TIFF strip holds them.
bool HasPackedRows(const BilevelPage& page) {
    return page.width > 0 && page.height > 0 && page.stride == (page.width + 7) / 8 && page.pixels &&
           page.pixels.size() / static_cast<size_t>(page.stride) >= static_cast<size_t>(page.height);
}

// The units TIFF knows; anything else is taken as inches.
uint16_t ResolutionUnit(const BilevelPage& page) {
    return page.resolutionUnit >= 1 && page.resolutionUnit <= 3 ? page.resolutionUnit : 2;
}

}  // namespace

std::string_view KofaxDsReader::HeaderText() const {
    return FieldText(fileHeader.data() + kHeaderTextAt, kHeaderBytes - kHeaderTextAt);
}

int KofaxDsReader::CheckSignature() {
    if (!IsOpen()) return -1;
    recordsStart = 0;
    for (const uint32_t at : {0u, kLateHeaderOffset}) {
        if (file.ReadAt(at, fileHeader.data(), kHeaderBytes) && GetLe16(fileHeader.data()) == kHeaderMark) {
            recordsStart = at + kHeaderBytes;
            return 0;
        }
    }
    fileHeader.fill(0);
    CloseFile();
    return -2;
}

bool KofaxDsReader::ReadRecord(uint64_t offset, Record& record) {
    uint8_t bytes[kRecordBytes];
    if (offset > fileSize || kRecordBytes > fileSize - offset) return false;
    if (!file.ReadAt(static_cast<int64_t>(offset), bytes, kRecordBytes)) return false;
    record.payloadLength = GetLe32(bytes + kPayloadLengthAt);
    record.skippedLength = GetLe32(bytes + kSkippedLengthAt);
    record.endsChain = FieldText(bytes, kRecordTextBytes) == HeaderText();
    return true;
}

// Every record starts past the end of the one before, so the walk cannot
// go round; it ends at a record that repeats the header's text, at the end
// of the file, or at a payload that would run past it. A record whose
// skipped part is longer than its payload holds no TIFF file and is not
// listed, but the chain goes on behind it.
uint16_t KofaxDsReader::CountPages() {
    pageTable.Clear();
    uint64_t offset = recordsStart;
    Record record;
    while (ReadRecord(offset, record) && !record.endsChain) {
        const uint64_t next = offset + kRecordBytes + record.payloadLength;
        if (next > fileSize) break;
        if (record.skippedLength <= record.payloadLength && pageTable.Add(static_cast<uint32_t>(offset)) != 0) break;
        offset = next;
    }
    if (pageTable.count() == 0) CloseFile();
    return pageTable.count();
}

int KofaxDsReader::ReadPageData(int index, const std::string& path) {
    if (!IsOpen() || index < 0 || index >= pageTable.count()) return -1;
    const uint32_t offset = pageTable.Entry(index);
    Record record;
    if (!ReadRecord(offset, record) || record.skippedLength > record.payloadLength) return -2;
    const uint64_t start = uint64_t{offset} + kRecordBytes + record.skippedLength;
    const uint32_t length = record.payloadLength - record.skippedLength;
    if (start > fileSize || !ReadData(static_cast<uint32_t>(start), length)) return -2;
    FileHandle out;
    if (path.empty() || !out.Open(path, "wb")) return -3;
    if (dataLength > 0 && out.Write(data.data(), dataLength) != dataLength) return -3;
    out.Close();
    return 0;
}

std::string KofaxDsReader::LoadEmbedded(int index, BilevelPage& page) {
    switch (ReadPageData(index, scratchTiffPath)) {
        case 0: break;
        case -1: return "not listed in the chain of records";
        case -2: return "unreadable: its record or its TIFF file runs past the end of the file";
        default: return "unreadable: its TIFF file cannot be unpacked into the scratch folder";
    }
    TiffReader embedded;
    embedded.cancel = cancel;
    embedded.OpenFile(scratchTiffPath);
    if (!embedded.IsOpen()) return "unreadable: its TIFF file cannot be unpacked into the scratch folder";
    if (embedded.CheckSignature() != 0) return "not a TIFF page: its record holds no TIFF file";
    // Only the embedded file's first page belongs to this page.
    if (embedded.CountPages() == 0) return "without rows: its TIFF file holds no page";
    embedded.LoadPage(0, page);
    std::string why = embedded.PageProblem(0);
    embedded.CloseFile();
    if (page.width > 0 && page.height > 0) return {};
    return why.empty() ? "without rows: the page of its TIFF file cannot be decoded" : why;
}

void KofaxDsReader::LoadPage(int index, BilevelPage& page) {
    if (!IsOpen()) return;
    // A page that cannot be shown leaves no page rather than the one
    // before it, which would pass for this one.
    ResetPage(page);
    const std::string why = LoadEmbedded(index, page);
    NotePageProblem(index, why);
    if (!why.empty()) ResetPage(page);
}

// Pages are written packed, black as 1 bits (photometric 0). A page that
// cannot be decoded is left out: a directory without rows would stop
// TIFF readers from reaching the pages after it.
void KofaxDsReader::WriteTiff(TiffOutput& output, uint16_t pageCount) {
    for (uint16_t i = 0; i < pageCount; ++i) {
        BilevelPage page;
        LoadPage(i, page);
        if (!HasPackedRows(page)) continue;
        if (page.pixelSense == kWhiteIsOne) InvertPage(page);
        const size_t stride = static_cast<size_t>(page.stride);
        const size_t bytes = stride * static_cast<size_t>(page.height);
        std::vector<uint8_t> packed;
        int64_t packedLength = -1;
        try {
            packed.resize(bytes);
            packedLength = PackBitsRows(page.pixels.data(), bytes, packed.data(), bytes, stride);
        } catch (const std::bad_alloc&) {
            packedLength = -1;
        }
        // Rows that do not pack into their own size go uncompressed.
        const bool usePacked = packedLength > 0;
        TiffWriter* writer = output.BeginPage(i);
        if (writer == nullptr) return;
        writer->SetCoding(usePacked ? kCodingPackBits : kCodingUncompressed, 0);
        writer->SetFillOrder(1);
        writer->SetSize(static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height));
        writer->SetPageNumber(i, pageCount);
        const uint8_t* out = usePacked ? packed.data() : page.pixels.data();
        const auto length = static_cast<uint32_t>(usePacked ? static_cast<size_t>(packedLength) : bytes);
        writer->WriteDirectory(
            writer->AppendPage(out, length, page.xResolution, page.yResolution, ResolutionUnit(page)));
    }
}

}  // namespace quillon
