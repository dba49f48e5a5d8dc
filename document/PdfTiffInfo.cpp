#include "document/PdfTiffInfo.h"

#include <algorithm>

namespace quillon {

namespace {

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagArtist = 315;

std::string Trimmed(const uint8_t* bytes, size_t count) {
    std::string text(reinterpret_cast<const char*>(bytes), count);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string EntryText(TiffReader& reader, const TiffStoredEntry& entry) {
    if (entry.type != kTypeAscii || entry.count == 0) return {};
    const uint32_t count = std::min(entry.count, kMaxInfoText);
    if (entry.count <= 4) return Trimmed(entry.value.data(), count);
    const uint8_t* v = entry.value.data();
    const bool big = reader.byteOrderMark() == kTiffMarkMotorola;
    const uint32_t offset = big ? (uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3])
                                : (uint32_t{v[3]} << 24 | uint32_t{v[2]} << 16 | uint32_t{v[1]} << 8 | v[0]);
    if (!reader.ReadData(offset, count)) return {};
    std::string text = Trimmed(reader.data.data(), reader.data.size());
    reader.data.clear();
    return text;
}

}  // namespace

PdfInfo TiffPageInfo(TiffReader& reader, int index) {
    PdfInfo info;
    if (!reader.IsOpen() || index < 0 || index >= reader.pageTable.count()) return info;
    const int n = reader.ReadDirectory(reader.pageTable.Entry(index));
    if (n <= 0 && !(n == -5 && !reader.entries.empty())) return info;
    // The entries are copied: reading a string replaces the reader's data only.
    const std::vector<TiffStoredEntry> entries = reader.entries;
    std::string make;
    std::string model;
    for (const TiffStoredEntry& e : entries) {
        switch (e.tag) {
            case kTagImageDescription: info.title = EntryText(reader, e); break;
            case kTagMake: make = EntryText(reader, e); break;
            case kTagModel: model = EntryText(reader, e); break;
            case kTagDateTime: info.faxDate = EntryText(reader, e); break;
            case kTagArtist: info.author = EntryText(reader, e); break;
            default: break;
        }
    }
    info.subject = make.empty() || model.empty() ? make + model : make + " " + model;
    return info;
}

}  // namespace quillon
