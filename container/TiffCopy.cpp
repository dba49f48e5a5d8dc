#include "container/TiffCopy.h"

#include <vector>

#include "container/TiffProblems.h"
#include "container/TiffWriter.h"

namespace quillon {

namespace {

constexpr int kNoSource = -1;
constexpr int kNoPage = -2;
constexpr int kUnreadablePage = kCopyPagesLeftOut;
constexpr int kCannotWrite = kCopyCannotWrite;

uint32_t Resolution(const TiffRational& r) { return r.denominator == 0 ? 0 : r.numerator / r.denominator; }

// A page in hand: its tags, and its strip table when it has several.
struct SourcePage {
    TiffPageTags tags;
    uint32_t rowsPerStrip = 0;  // as the strips hold their rows
    std::vector<uint32_t> byteCounts;
    std::vector<uint32_t> offsets;
};

// The photometric goes with the coded data, which is copied as it is: a
// min-is-black page written as min-is-white would come out a negative.
void DescribePage(TiffWriter& writer, const TiffPageTags& tags, uint16_t index, uint16_t count) {
    writer.SetSourceCompression(tags.compression, tags.t4Options, tags.t6Options);
    writer.SetPhotometric(tags.photometric);
    writer.SetFillOrder(tags.fillOrder);
    writer.SetSize(tags.imageWidth, tags.imageLength);
    writer.SetPageNumber(index, count);
}

// Reads page `index`'s directory, strip table and strips (and when asked
// the RowsPerStrip its strips have); false, with the reason noted on the
// reader, when the page cannot be copied. The writer keeps one bit per
// pixel in one sample, so a deeper page is refused rather than written as
// a bilevel page it is not.
bool ReadSourcePage(TiffReader& reader, int index, SourcePage& page, bool findRowsPerStrip) {
    const int entries = reader.ReadDirectory(reader.pageTable.Entry(index));
    if (entries <= 0 && !(entries == -5 && !reader.entries.empty())) {
        reader.NotePageProblem(index, DirectoryProblem(entries, reader.pageTable.Entry(index)));
        return false;
    }
    reader.ParseTags(static_cast<int>(reader.entries.size()), page.tags);
    std::string why = CopyProblem(page.tags);
    if (why.empty() && page.tags.stripCount > 0xFFFF) why = "unreadable: it has more strips than a copy can hold";
    const bool strips = page.tags.stripCount > 1;
    if (why.empty() && strips && !reader.ReadStripTables(page.tags, page.byteCounts, page.offsets)) {
        why = "unreadable: its strip tables cannot be read";
    }
    // A strip table RowsPerStrip does not account for is written with the
    // RowsPerStrip its strips have, so that libtiff reads them all.
    page.rowsPerStrip = page.tags.rowsPerStrip;
    if (why.empty() && findRowsPerStrip && strips && !reader.RowsPerStripHolds(page.tags)) {
        const uint32_t coded = reader.RowsPerStripCoded(page.tags);
        if (coded != 0) page.rowsPerStrip = coded;
    }
    if (why.empty() && reader.ReadAllStrips(page.tags) != 0) why = "unreadable: its strips lie outside the file";
    if (!why.empty()) reader.NotePageProblem(index, why);
    return why.empty();
}

// Copies the page in hand (its strips read into the reader's data) into
// the writer, strip for strip. A resolution stated as x/0 takes the other
// axis's, as the page is shown.
void CopyPage(TiffReader& reader, const SourcePage& page, TiffWriter& writer, uint16_t index, uint16_t count) {
    DescribePage(writer, page.tags, index, count);
    uint32_t x = Resolution(page.tags.xResolution);
    uint32_t y = Resolution(page.tags.yResolution);
    if (page.tags.xResolution.denominator == 0) x = y;
    if (page.tags.yResolution.denominator == 0) y = x;
    uint32_t directory;
    if (page.tags.stripCount > 1) {
        writer.SetStrips(static_cast<uint16_t>(page.tags.stripCount), page.rowsPerStrip, page.byteCounts.data());
        directory = writer.AppendPageStrips(reader.data.data(), reader.dataLength, x, y, page.tags.resolutionUnit);
    } else {
        directory = writer.AppendPage(reader.data.data(), reader.dataLength, x, y, page.tags.resolutionUnit);
    }
    writer.WriteDirectory(directory);
}

// Every page that can be copied is, numbered among those written; a page
// that cannot leaves the others whole.
int CopyPages(TiffReader& reader, const std::string& outputPath, uint16_t byteOrderMark) {
    const uint16_t count = reader.CountPages();
    const std::vector<uint16_t> pages = CopyablePages(reader, count);
    TiffWriter writer;
    if (!writer.Create(outputPath, byteOrderMark)) return kCannotWrite;
    writer.WriteHeader();
    writer.SetFixedEntries();
    bool allCopied = pages.size() == count;
    const auto written = static_cast<uint16_t>(pages.size());
    for (uint16_t n = 0; n < written; ++n) {
        if (!CopyPageInto(reader, pages[n], writer, n, written)) allCopied = false;
    }
    if (!writer.ok()) {
        writer.Abandon();
        return kCannotWrite;
    }
    if (writer.pagesWritten() == 0) {
        // A file of no page would pass for a conversion; every page's
        // reason is noted instead.
        writer.Abandon();
        return kUnreadablePage;
    }
    // The file takes its name only once it is whole, so the close decides.
    if (!writer.Close()) return kCannotWrite;
    return allCopied ? 0 : kUnreadablePage;
}

// Every number is written little-endian, so a big-endian source's mark
// becomes "II"; "II" and "FF" stay as they were.
uint16_t OutputMark(const TiffReader& source) {
    return source.byteOrderMark() == kTiffMarkMotorola ? kByteOrderIntel : source.byteOrderMark();
}

}  // namespace

std::vector<uint16_t> CopyablePages(TiffReader& reader, uint16_t count) {
    std::vector<uint16_t> pages;
    SourcePage page;
    for (uint16_t i = 0; i < count; ++i) {
        if (ReadSourcePage(reader, i, page, false)) pages.push_back(i);
    }
    return pages;
}

bool CopyPageInto(TiffReader& reader, uint16_t page, TiffWriter& writer, uint16_t index, uint16_t count) {
    SourcePage source;
    if (!ReadSourcePage(reader, page, source, true)) return false;
    CopyPage(reader, source, writer, index, count);
    // A page shown as no page (an LZW page, say) is still copied as it
    // is: what its display noted must not name it as left out.
    reader.NotePageProblem(page, {});
    return true;
}

// A page's strips are kept as strips: Group 4 strips each end in an EOFB
// and start on a byte boundary, and each starts against a white reference,
// so strips joined into one would no longer decode.
int RewriteTiff(TiffReader& reader, const std::string& outputPath) {
    return CopyPages(reader, outputPath, kByteOrderIntel);
}

int CopyTiff(const std::string& sourcePath, const std::string& outputPath) {
    TiffReader source;
    source.OpenFile(sourcePath);
    if (!source.IsOpen()) return kNoSource;
    if (source.CheckSignature() != 0 || source.CountPages() == 0) return kNoPage;
    return CopyPages(source, outputPath, OutputMark(source));
}

int CopyTiff(TiffReader& source, const std::string& outputPath) {
    if (!source.IsOpen()) return kNoSource;
    if (source.CountPages() == 0) return kNoPage;
    return CopyPages(source, outputPath, OutputMark(source));
}

}  // namespace quillon
