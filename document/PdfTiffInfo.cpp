/*
 * Reads the descriptive strings and damaged-line counts from TIFF directories and turns them into
 * PDF document information. ReadTiffFaxMetadata loads one page's directory and decodes the entries
 * it knows through EntryText and EntryCount, both of which follow the file's byte order. PdfInfoOf
 * maps the result to PDF fields, leaving out counts that are missing. TiffDocumentInfo first folds
 * the counts of later pages into page 1's metadata. These calls replace the reader's current
 * directory, so a caller that needs another one must read it again.
 */
#include "document/PdfTiffInfo.h"

#include <algorithm>

namespace quillon {

namespace {

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagArtist = 315;
constexpr uint16_t kTagBadFaxLines = 326;
constexpr uint16_t kTagCleanFaxData = 327;
constexpr uint16_t kTagConsecutiveBadFaxLines = 328;

// Cuts at the first NUL before dropping trailing spaces, so padding on either side of the NUL
// goes: "G3 \0\0" becomes "G3". Leading spaces stay.
std::string Trimmed(const uint8_t* bytes, size_t count) {
    std::string text(reinterpret_cast<const char*>(bytes), count);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool BigEndian(const TiffReader& reader) { return reader.byteOrderMark() == kTiffMarkMotorola; }

// The entry's four value bytes as one number in the file's byte order: 00 00 01 02 is 258 when
// big-endian, as is 02 01 00 00 when little-endian.
uint32_t Value32(const TiffReader& reader, const TiffStoredEntry& entry) {
    const uint8_t* v = entry.value.data();
    return BigEndian(reader) ? (uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3])
                             : (uint32_t{v[3]} << 24 | uint32_t{v[2]} << 16 | uint32_t{v[1]} << 8 | v[0]);
}

std::string EntryText(TiffReader& reader, const TiffStoredEntry& entry) {
    if (entry.type != kTypeAscii || entry.count == 0) return {};
    const uint32_t count = std::min(entry.count, kMaxInfoText);
    // TIFF stores a value of at most four bytes in the entry itself, and otherwise the file offset
    // of the value. "Fax" with its NUL has count 4 and is read in place; with count 5 the same
    // bytes are an offset.
    if (entry.count <= 4) return Trimmed(entry.value.data(), count);
    if (!reader.ReadData(Value32(reader, entry), count)) return {};
    std::string text = Trimmed(reader.data.data(), reader.data.size());
    reader.data.clear();
    return text;
}

// A count held in the entry itself: one SHORT or LONG; -1 for anything else.
int64_t EntryCount(const TiffReader& reader, const TiffStoredEntry& entry) {
    if (entry.count != 1) return -1;
    const uint8_t* v = entry.value.data();
    // A SHORT fills the first two value bytes in either byte order, so the other two are ignored.
    if (entry.type == kTypeShort) return BigEndian(reader) ? (v[0] << 8 | v[1]) : (v[1] << 8 | v[0]);
    if (entry.type == kTypeLong) return Value32(reader, entry);
    return -1;
}

}  // namespace

// A count of 0 is recorded data; only a negative one means missing.
bool TiffFaxMetadata::empty() const {
    return imageDescription.empty() && make.empty() && model.empty() && software.empty() && dateTime.empty() &&
           artist.empty() && badFaxLines < 0 && cleanFaxData < 0 && consecutiveBadFaxLines < 0;
}

TiffFaxMetadata ReadTiffFaxMetadata(TiffReader& reader, int index) {
    TiffFaxMetadata m;
    if (!reader.IsOpen() || index < 0 || index >= reader.pageTable.count()) return m;
    const int n = reader.ReadDirectory(reader.pageTable.Entry(index));
    // As in PdfPages.cpp, -5 with entries present still gives a usable directory.
    if (n <= 0 && !(n == -5 && !reader.entries.empty())) return m;
    // The entries are copied: reading a string replaces the reader's data only.
    const std::vector<TiffStoredEntry> entries = reader.entries;
    // When a tag is repeated, the last entry wins, even if it decodes to an empty string or -1.
    for (const TiffStoredEntry& e : entries) {
        switch (e.tag) {
            case kTagImageDescription: m.imageDescription = EntryText(reader, e); break;
            case kTagMake: m.make = EntryText(reader, e); break;
            case kTagModel: m.model = EntryText(reader, e); break;
            case kTagSoftware: m.software = EntryText(reader, e); break;
            case kTagDateTime: m.dateTime = EntryText(reader, e); break;
            case kTagArtist: m.artist = EntryText(reader, e); break;
            case kTagBadFaxLines: m.badFaxLines = EntryCount(reader, e); break;
            case kTagCleanFaxData: m.cleanFaxData = EntryCount(reader, e); break;
            case kTagConsecutiveBadFaxLines: m.consecutiveBadFaxLines = EntryCount(reader, e); break;
            default: break;
        }
    }
    return m;
}

PdfInfo PdfInfoOf(const TiffFaxMetadata& m) {
    PdfInfo info;
    info.title = m.imageDescription;
    info.author = m.artist;
    // The space goes in only when both parts exist, so a lone make or model has no stray blank.
    info.subject = m.make.empty() || m.model.empty() ? m.make + m.model : m.make + " " + m.model;
    info.faxDate = m.dateTime;
    info.creator = m.software;
    if (m.badFaxLines >= 0) info.extra.emplace_back("BadFaxLines", std::to_string(m.badFaxLines));
    if (m.cleanFaxData >= 0) info.extra.emplace_back("CleanFaxData", std::to_string(m.cleanFaxData));
    if (m.consecutiveBadFaxLines >= 0) {
        info.extra.emplace_back("ConsecutiveBadFaxLines", std::to_string(m.consecutiveBadFaxLines));
    }
    return info;
}

PdfInfo TiffPageInfo(TiffReader& reader, int index) { return PdfInfoOf(ReadTiffFaxMetadata(reader, index)); }

PdfInfo TiffDocumentInfo(TiffReader& reader, int pages) {
    TiffFaxMetadata whole = ReadTiffFaxMetadata(reader, 0);
    for (int i = 1; i < pages; ++i) {
        const TiffFaxMetadata page = ReadTiffFaxMetadata(reader, i);
        // A missing total is -1 and must become 0 before adding: with no count on page 1, then 4
        // and 2, the sum is 6 rather than 5.
        if (page.badFaxLines >= 0) whole.badFaxLines = std::max<int64_t>(whole.badFaxLines, 0) + page.badFaxLines;
        // Since -1 is below any recorded value, a page without the tag never wins, and the result
        // stays -1 when no page has it.
        whole.cleanFaxData = std::max(whole.cleanFaxData, page.cleanFaxData);
        whole.consecutiveBadFaxLines = std::max(whole.consecutiveBadFaxLines, page.consecutiveBadFaxLines);
    }
    return PdfInfoOf(whole);
}

}  // namespace quillon
