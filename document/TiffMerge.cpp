#include "document/TiffMerge.h"

#include <algorithm>

#include "container/TiffCopy.h"
#include "container/TiffReader.h"
#include "container/TiffWriter.h"

namespace quillon {

TiffMerge::TiffMerge(std::string outputPath, int rotation) : outputPath_(std::move(outputPath)), rotation_(rotation) {}

int TiffMerge::AddDocument(FaxDocument& document, FaxFileKind kind, const std::string& sourcePath) {
    lastAdded_ = {};
    if (kind == kKindTiff && rotation_ == 0) return AddTiff(sourcePath);
    if (!scratch_.ok()) return kConvertCannotWrite;
    const std::string copy = scratch_.File("part" + std::to_string(parts_.size()) + ".tif");
    const int result = document.ConvertToTiff(copy, kind, rotation_);
    if (result != 0) {
        lastAdded_ = document.LastConversion();
        return result;
    }
    const ConversionReport converted = document.LastConversion();
    const int added = AddTiff(copy);
    // The scratch copy holds only the pages the conversion wrote; the
    // source's own page numbers are the ones to name.
    ConversionReport report = converted;
    report.pagesWritten = lastAdded_.pagesWritten;
    lastAdded_ = std::move(report);
    return added;
}

// The pages of a TIFF file that can be copied; the others are named with
// the reasons the reader noted.
int TiffMerge::AddTiff(const std::string& path) {
    TiffReader reader;
    reader.OpenFile(path);
    if (!reader.IsOpen() || reader.CheckSignature() != 0) return kConvertNoPage;
    const uint16_t count = reader.CountPages();
    Part part{path, CopyablePages(reader, count)};
    for (uint16_t i = 0, next = 0; i < count; ++i) {
        if (next < part.pages.size() && part.pages[next] == i) {
            ++next;
        } else {
            lastAdded_.leftOut.push_back({i, reader.PageProblem(i)});
        }
    }
    KeepWithinMaximum(part);
    lastAdded_.pagesWritten = static_cast<int>(part.pages.size());
    if (part.pages.empty()) return kConvertNoPage;
    pages_ += static_cast<int>(part.pages.size());
    parts_.push_back(std::move(part));
    return 0;
}

// PageNumber holds 16 bits: pages past that many are left out, named.
void TiffMerge::KeepWithinMaximum(Part& part) {
    const int room = kMaxPages - pages_;
    if (static_cast<int>(part.pages.size()) <= room) return;
    for (size_t i = static_cast<size_t>(std::max(room, 0)); i < part.pages.size(); ++i) {
        lastAdded_.leftOut.push_back({part.pages[i], "beyond the 65535 pages one TIFF file can number"});
    }
    part.pages.resize(static_cast<size_t>(std::max(room, 0)));
}

bool TiffMerge::CopyParts(TiffWriter& writer) {
    uint16_t index = 0;
    const auto total = static_cast<uint16_t>(pages_);
    for (const Part& part : parts_) {
        TiffReader reader;
        reader.OpenFile(part.path);
        if (!reader.IsOpen() || reader.CheckSignature() != 0 || reader.CountPages() == 0) return false;
        for (uint16_t page : part.pages) {
            if (!CopyPageInto(reader, page, writer, index++, total)) return false;
        }
    }
    return writer.ok();
}

int TiffMerge::Finish() {
    if (pages_ == 0) return kConvertNoPage;
    TiffWriter writer;
    if (!writer.Create(outputPath_, kByteOrderIntel)) return kConvertCannotWrite;
    writer.WriteHeader();
    writer.SetFixedEntries();
    // A page that could be read when it was added and cannot now (its file
    // changed meanwhile) would leave the numbering wrong: nothing is made.
    if (!CopyParts(writer)) {
        writer.Abandon();
        return kConvertCannotWrite;
    }
    return writer.Close() ? 0 : kConvertCannotWrite;
}

}  // namespace quillon
