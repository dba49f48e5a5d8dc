#include "document/TiffCopy.h"

#include <vector>

#include "document/TiffWriter.h"

namespace quillon {

namespace {

constexpr int kUnreadablePage = -3;
constexpr int kCannotWrite = -4;

uint32_t Resolution(const TiffRational& r) { return r.denominator == 0 ? 0 : r.numerator / r.denominator; }

void DescribePage(TiffWriter& writer, const TiffPageTags& tags, uint16_t index, uint16_t count) {
    writer.SetSourceCompression(tags.compression, tags.t4Options, tags.t6Options);
    writer.SetFillOrder(tags.fillOrder);
    writer.SetSize(tags.imageWidth, tags.imageLength);
    writer.SetPageNumber(index, count);
}

// Copies page `index` of the reader into the writer, strip for strip;
// false when the page cannot be read.
bool CopyPage(TiffReader& reader, TiffWriter& writer, uint16_t index, uint16_t count) {
    const int entries = reader.ReadDirectory(reader.pageTable.Entry(index));
    if (entries <= 0) return false;
    TiffPageTags tags;
    reader.ParseTags(entries, tags);
    std::vector<uint32_t> byteCounts;
    std::vector<uint32_t> offsets;
    const bool strips = tags.stripCount > 1;
    if (strips && (tags.stripCount > 0xFFFF || !reader.ReadStripTables(tags, byteCounts, offsets))) return false;
    if (reader.ReadAllStrips(tags) != 0) return false;
    DescribePage(writer, tags, index, count);
    const uint32_t x = Resolution(tags.xResolution);
    const uint32_t y = Resolution(tags.yResolution);
    uint32_t directory;
    if (strips) {
        writer.SetStrips(static_cast<uint16_t>(tags.stripCount), static_cast<uint16_t>(tags.rowsPerStrip),
                         byteCounts.data());
        directory = writer.AppendPageStrips(reader.data.data(), reader.dataLength, x, y, tags.resolutionUnit);
    } else {
        directory = writer.AppendPage(reader.data.data(), reader.dataLength, x, y, tags.resolutionUnit);
    }
    writer.WriteDirectory(directory);
    return true;
}

int CopyPages(TiffReader& reader, const std::string& outputPath, uint16_t byteOrderMark) {
    const uint16_t count = reader.CountPages();
    TiffWriter writer;
    if (!writer.Create(outputPath, byteOrderMark)) return kCannotWrite;
    writer.WriteHeader();
    writer.SetFixedEntries();
    for (uint16_t i = 0; i < count; ++i) {
        if (!CopyPage(reader, writer, i, count)) {
            // A copy without its later pages would pass for the whole file.
            writer.Abandon();
            return kUnreadablePage;
        }
    }
    // The file takes its name only once it is whole, so the close decides.
    return writer.Close() ? 0 : kCannotWrite;
}

}  // namespace

// A page's strips are kept as strips: Group 4 strips each end in an EOFB
// and start on a byte boundary, and each starts against a white reference,
// so strips joined into one would no longer decode.
int RewriteTiff(TiffReader& reader, const std::string& outputPath) {
    return CopyPages(reader, outputPath, kByteOrderIntel);
}

int CopyTiff(const std::string& sourcePath, const std::string& outputPath) {
    TiffReader source;
    source.OpenFile(sourcePath);
    if (!source.IsOpen()) return -1;
    if (source.CheckSignature() != 0 || source.CountPages() == 0) return -2;
    // Every number is written little-endian, so a big-endian source's mark
    // becomes "II"; "II" and "FF" stay as they were.
    const uint16_t mark = source.byteOrderMark() == kTiffMarkMotorola ? kByteOrderIntel : source.byteOrderMark();
    return CopyPages(source, outputPath, mark);
}

}  // namespace quillon
