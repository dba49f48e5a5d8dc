// Several documents' pages, in order, into one TIFF file. A TIFF file is
// read as it is; any other family is converted first, into a scratch TIFF
// file of the merge's own. Every page's coded data is copied as it is and
// numbered among all the pages written. The output takes its name only
// when it is whole (see OutputFile), so a failed merge leaves an older
// file of that name as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"

namespace quillon {

class TiffMerge {
public:
    // With a `rotation` of 90, 180 or 270 every page is turned clockwise
    // and coded anew (see FaxDocument::ConvertToTiff), TIFF files' too.
    explicit TiffMerge(std::string outputPath, int rotation = 0);
    TiffMerge(const TiffMerge&) = delete;
    TiffMerge& operator=(const TiffMerge&) = delete;

    // Takes the pages of `document`, open on `sourcePath` as `kind`. The
    // results of ConvertToTiff: 0 also when some pages are left out
    // (LastAdded names them), kConvertNoPage when none can go in,
    // kConvertCannotWrite when the scratch copy cannot be made.
    int AddDocument(FaxDocument& document, FaxFileKind kind, const std::string& sourcePath);
    // What the last AddDocument took and left out.
    const ConversionReport& LastAdded() const { return lastAdded_; }
    // Writes the output: 0, kConvertCannotWrite, or kConvertNoPage when no
    // document gave a page.
    int Finish();

    // The most pages one file can number.
    static constexpr int kMaxPages = 0xFFFF;

private:
    // A TIFF file to copy pages from, and the pages to copy.
    struct Part {
        std::string path;
        std::vector<uint16_t> pages;
    };

    int AddTiff(const std::string& path);
    void KeepWithinMaximum(Part& part);
    bool CopyParts(TiffWriter& writer);

    std::string outputPath_;
    int rotation_ = 0;
    ScratchFolder scratch_;
    std::vector<Part> parts_;
    int pages_ = 0;
    ConversionReport lastAdded_;
};

}  // namespace quillon
