#include "document/FaxDocument.h"

#include <filesystem>
#include <system_error>

#include "document/TiffCopy.h"
#include "document/TiffOutput.h"

namespace quillon {

namespace {

// Families whose readers open a file themselves (all but AWD and raw).
bool HasOwnReader(FaxFileKind kind) {
    return kind == kKindApf || (kind >= kKindBitware && kind <= kKindQuickLink) ||
           (kind >= kKindTiff && kind <= kKindQlnFax);
}

// WinFax and QLN-FAX files have no header to check apart from their pages.
bool ChecksSignature(FaxFileKind kind) { return kind != kKindWinFax && kind != kKindQlnFax; }

// Families whose conversion may write one file per page.
bool CanSplitPages(FaxFileKind kind) {
    switch (kind) {
        case kKindApf:
        case kKindBitware:
        case kKindDcx:
        case kKindWinFax:
        case kKindDigiFax:
        case kKindQuickLink:
        case kKindQlnFax: return true;
        default: return false;
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

template <class F>
decltype(auto) FaxDocument::WithReader(FaxFileKind k, F&& f) {
    switch (k) {
        case kKindApf: return f(apf_);
        case kKindBitware: return f(bitware_);
        case kKindBmp: return f(bmp_);
        case kKindCals: return f(cals_);
        case kKindDcx: return f(dcx_);
        case kKindKofaxDs: return f(kofaxDs_);
        case kKindXeroxEd: return f(xeroxEd_);
        case kKindWinFax: return f(winFax_);
        case kKindDigiFax: return f(digiFax_);
        case kKindIg4: return f(ig4_);
        case kKindQuickLink: return f(quickLink_);
        case kKindQlnFax: return f(qlnFax_);
        case kKindAwd:
        case kKindFaxwizard:
        case kKindTiff:
        case kKindZetafax: return f(tiff_);
        default: return f(raw_);
    }
}

void FaxDocument::SetTempPaths(std::string pageFile, std::string segmentFile, std::string awdTiff) {
    pageFilePath = std::move(pageFile);
    segmentFilePath = std::move(segmentFile);
    awdTiffPath = std::move(awdTiff);
}

void FaxDocument::SetDetectionSettings(uint16_t threshold, uint8_t flagNum, uint8_t bitOrder,
                                       uint16_t forcedYResolution, uint8_t nonStandardWidth, int16_t minWidth,
                                       uint8_t splitPages, uint8_t rawFaxFile) {
    settings.Threshold = threshold;
    settings.FlagNum = flagNum;
    settings.BitOrder = bitOrder;
    settings.ForcedYResolution = forcedYResolution;
    settings.NonStandardWidth = nonStandardWidth;
    settings.MinWidth = minWidth;
    settings.SplitPages = splitPages;
    settings.RawFaxFile = rawFaxFile;
    pageCount = 0;
}

void FaxDocument::SetDetectionSettings(const DetectionSettings& v) {
    SetDetectionSettings(v.Threshold, v.FlagNum, v.BitOrder, v.ForcedYResolution, v.NonStandardWidth, v.MinWidth,
                         v.SplitPages, v.RawFaxFile);
}

// The outside converter gets the source and the output as two arguments
// of their own, so quotes, spaces or ';' in a path mean nothing to it.
bool FaxDocument::RunAwdConverter(const std::string& source) {
    std::error_code ignored;
    std::filesystem::remove(awdTiffPath, ignored);
    if (!runner_ || awdTiffPath.empty()) return false;
    // A relative name that starts with '-' would reach the converter as an
    // option; with "./" in front it stays a file name.
    std::string file = source;
    if (!file.empty() && file[0] == '-') file = "./" + file;
    return runner_({kAwdConverter, "/c", file, awdTiffPath});
}

// false when the file cannot be opened. A header that does not fit
// closes the file again and leaves no page.
bool FaxDocument::OpenWithReader(const std::string& path, FaxFileKind k) {
    return WithReader(k, [&](auto& reader) {
        // Kofax DS pages are TIFF files of their own, unpacked into the
        // document's private scratch file.
        if constexpr (requires { reader.scratchTiffPath; }) reader.scratchTiffPath = awdTiffPath;
        reader.OpenFile(path);
        if (!reader.IsOpen()) return false;
        if constexpr (requires { reader.CheckSignature(); }) {
            if (ChecksSignature(k) && reader.CheckSignature() != 0) return true;
        }
        pageCount = reader.CountPages();
        loaded = (k == kKindBitware || k == kKindBmp || k == kKindDcx) ? (pageCount > 0) : 1;
        return true;
    });
}

int FaxDocument::Open(const std::string& path, FaxFileKind k) {
    ResetPage(page);
    kind = k;
    sourcePath_ = path;
    if (HasOwnReader(k)) {
        if (!OpenWithReader(path, k)) return -1;
    } else if (k == kKindAwd) {
        OpenAwd(path);
    } else {
        raw_.OpenFile(path);
        if (!raw_.IsOpen()) return -1;
        OpenRaw();
    }
    return LoadPage(k, 0);
}

// An AWD file is read from the TIFF file its outside converter writes;
// when there is none, the TIFF reader says why.
void FaxDocument::OpenAwd(const std::string& path) {
    const bool ran = RunAwdConverter(path);
    if (ran && OpenWithReader(awdTiffPath, kKindTiff)) return;
    // The converter's output is gone (RunAwdConverter removed it): opening
    // it fails, and forgets the notes of the last file read.
    tiff_.OpenFile(awdTiffPath);
    tiff_.CloseFile();
    tiff_.NotePageProblem(0, ran ? std::string("unreadable: the AWD converter ") + kAwdConverter + " wrote no TIFF file"
                                 : std::string("unreadable: the AWD converter ") + kAwdConverter +
                                       " cannot be run; it must be on PATH");
}

// Raw data says nothing about itself: the whole stream is detected and
// decoded into the scratch files, and pages are cut from those.
void FaxDocument::OpenRaw() {
    raw_.pageFilePath = pageFilePath;
    raw_.segmentFilePath = segmentFilePath;
    raw_.threshold = settings.Threshold;
    raw_.flagNum = settings.FlagNum;
    raw_.minWidth = settings.MinWidth;
    raw_.rawFaxFile = settings.RawFaxFile;
    raw_.totalRows = 0;
    raw_.linesPerPage = 0;
    if (raw_.Detect(settings.BitOrder, settings.NonStandardWidth) < 0 ||
        raw_.ReadPageHeader(pageFilePath, page) != 0) {
        pageCount = 0;
        loaded = 0;
        return;
    }
    if (settings.ForcedYResolution != 0) page.yResolution = settings.ForcedYResolution;
    raw_.SetLinesPerPage(page.paperSize, page.yResolution);
    pageCount = raw_.CountPages();
    loaded = 1;
}

int FaxDocument::LoadPage(FaxFileKind k, int index) {
    const bool raw = !HasOwnReader(k) && k != kKindAwd;
    if (!raw || loaded) {
        WithReader(k, [&](auto& reader) {
            // Readers that detect each page's coding take the settings anew.
            if constexpr (requires { reader.detectsPages; }) {
                reader.threshold = settings.Threshold;
                reader.flagNum = settings.FlagNum;
            }
            reader.LoadPage(index, page);
        });
    }
    loaded = HasImage() ? 1 : 0;
    return 0;
}

std::string FaxDocument::PageProblem(int index) const {
    // WithReader hands out the readers for change; this only reads.
    return const_cast<FaxDocument*>(this)->WithReader(
        kind, [&](const FaxFormatReader& reader) { return reader.PageProblem(index); });
}

std::string FaxDocument::WalkProblem() const {
    return const_cast<FaxDocument*>(this)->WithReader(
        kind, [](const FaxFormatReader& reader) { return reader.WalkProblem(); });
}

int FaxDocument::ConvertWithReader(const std::string& outputPath, FaxFileKind k) {
    TiffOutput output(outputPath, settings.SplitPages == 1 && CanSplitPages(k));
    WithReader(k, [&](auto& reader) {
        if constexpr (requires { reader.WriteTiff(output, pageCount); }) {
            reader.WriteTiff(output, pageCount);
        } else if constexpr (requires { reader.WriteTiff(output, page); }) {
            reader.WriteTiff(output, page);
        }
    });
    output.Finish();
    return output.ok() ? 0 : kConvertCannotWrite;
}

int FaxDocument::ConvertToTiff(const std::string& outputPath, FaxFileKind k) {
    // Writing onto the file being read would destroy it before it is read.
    if (SameFile(outputPath, sourcePath_) || (k == kKindAwd && SameFile(outputPath, awdTiffPath))) {
        return kConvertOntoSource;
    }
    // The converter's output is open in the TIFF reader, which then holds
    // the reasons for the pages the copy leaves out.
    if (k == kKindAwd) return tiff_.IsOpen() ? CopyTiff(tiff_, outputPath) : CopyTiff(awdTiffPath, outputPath);
    if (!WithReader(k, [](auto& reader) { return reader.IsOpen(); })) return kConvertNoFile;
    switch (k) {
        case kKindTiff: return kConvertNoFile;
        case kKindFaxwizard:
        case kKindZetafax: return RewriteTiff(tiff_, outputPath);
        default: return ConvertWithReader(outputPath, k);
    }
}

uint16_t FaxDocument::ResegmentRawPages() {
    if (kind == kKindRaw && raw_.IsOpen()) {
        raw_.SetLinesPerPage(page.paperSize, page.yResolution);
        pageCount = raw_.CountPages();
    }
    return pageCount;
}

void FaxDocument::CloseFiles() {
    for (FaxFileKind k : {kKindRaw, kKindApf, kKindBitware, kKindBmp, kKindCals, kKindDcx, kKindKofaxDs,
                          kKindXeroxEd, kKindWinFax, kKindDigiFax, kKindIg4, kKindQuickLink, kKindTiff,
                          kKindQlnFax}) {
        WithReader(k, [](auto& reader) { reader.CloseFile(); });
    }
}

}  // namespace quillon
