// The open fax file as the rest of the system sees it: classification,
// one reader per family held for the document's life, page access and
// conversion to TIFF.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/CodingGuess.h"
#include "container/TiffReader.h"
#include "document/DetectionSettings.h"
#include "document/FaxFamilies.h"
#include "document/FaxFileKind.h"
#include "document/PdfOutput.h"
#include "document/PdfTiffInfo.h"

namespace quillon {

class RawFaxReader;
class ScratchFolder;
class TiffOutput;

// Starts an outside program with the given argument vector (the program
// name first, looked up on the search path, no shell in between) and
// waits for it. false when it could not be started or waited for.
using ProgramRunner = std::function<bool(const std::vector<std::string>& arguments)>;

// The program that turns an AWD file into a TIFF file.
inline constexpr const char* kAwdConverter = "AWDVSTUB.EXE";

// ConvertToTiff results besides 0 and the copy codes of CopyTiff.
inline constexpr int kConvertNoFile = -1;
inline constexpr int kConvertCannotWrite = -4;  // an output file could not be created or written
inline constexpr int kConvertOntoSource = -5;   // the output is the open file itself
inline constexpr int kConvertNoPage = -6;       // no page could be written, so no output was made

// What the last conversion wrote: pages written, and the pages of the
// open file (0-based) that the output lacks, each with the reason its
// reader gave (empty when it gave none).
struct ConversionReport {
    struct LeftOut {
        int index;
        std::string why;
    };
    int pagesWritten = 0;
    std::vector<LeftOut> leftOut;
};

class FaxDocument {
public:
    FaxDocument();
    ~FaxDocument();
    FaxDocument(const FaxDocument&) = delete;
    FaxDocument& operator=(const FaxDocument&) = delete;

    // Keeps the document's scratch files (the decoded page, the raw
    // stream's segment index, a converted AWD page) in `folder`, under the
    // names the document gives them. The folder outlives the document's use.
    void SetScratchFolder(const ScratchFolder& folder);
    void SetDetectionSettings(uint16_t threshold, uint8_t flagNum, uint8_t bitOrder, uint16_t forcedYResolution,
                              uint8_t nonStandardWidth, int16_t minWidth, uint8_t splitPages, uint8_t rawFaxFile);
    void SetDetectionSettings(const DetectionSettings& values);
    void SetProgramRunner(ProgramRunner runner) { runner_ = std::move(runner); }
    // A flag another thread may raise to end the decoding of a page early
    // (CancelFlag.h); the page in hand is then incomplete and is to be
    // thrown away. It must outlive the document or be set back to null.
    void SetCancelFlag(const CancelFlag* flag);
    // Threads that may decode the open file's pages at once when a
    // conversion decodes every page (to turn them, or code them anew):
    // each reads the file through a reader of its own, and the pages are
    // written in order as with one. 1, the default, decodes them one by
    // one on the calling thread; families whose pages are cut from a
    // stream decoded whole are always decoded so.
    void SetPageWorkers(unsigned workers) { pageWorkers_ = workers; }

    // -1 when the file cannot be opened; otherwise 0, with a page when the
    // file's header fits (HasImage tells).
    int Open(const std::string& path, FaxFileKind kind);
    int LoadPage(FaxFileKind kind, int index);
    bool HasImage() const { return page.width > 0 && page.height > 0; }
    // Why page `index` of the open file gives no page, where its reader
    // can tell (see FaxFormatReader::PageProblem); empty otherwise. Known
    // for the pages loaded so far, by LoadPage or by a conversion.
    std::string PageProblem(int index) const;
    // Why the open file's pages were not all listed (there were more than
    // kMaxPagesWalked), worded to follow the file's name; empty otherwise.
    // Raw data is split into pages by a conversion, and tells only then.
    std::string WalkProblem() const;
    // Why the open file as a whole gave no page where the document itself
    // knows (the AWD converter is missing, or wrote nothing), worded to
    // stand alone; empty otherwise.
    std::string OpenProblem() const { return openProblem_; }
    // 0 on success, also when some pages could not be written (the report
    // names them); kConvertNoFile when the kind's reader has no file (and
    // always for TIFF files, which need no conversion); kConvertOntoSource
    // when an output file would be the open file; kConvertCannotWrite when
    // an output file cannot be created or written; kConvertNoPage when no
    // page could be written; for AWD files the codes of CopyTiff. Outputs
    // take their names only when whole, so after a failure an older file
    // of the same name is as it was. A `rotation` of 90, 180 or 270 turns
    // every page clockwise by that many degrees: each is decoded, turned
    // and coded anew as Group 4, from TIFF files as well.
    int ConvertToTiff(const std::string& outputPath, FaxFileKind kind, int rotation = 0);
    const ConversionReport& LastConversion() const { return report_; }
    // The open file's pages as PDF (see PdfOutput), with the results and
    // report of ConvertToTiff; TIFF files convert as well. Coded pages go
    // in as coded wherever PDF's CCITTFaxDecode or RunLengthDecode takes
    // them as they are; the others are coded as Group 4.
    int ConvertToPdf(const std::string& outputPath, FaxFileKind kind, const PdfOptions& options);
    // The open file's pages appended to `output` (ConvertToPdf and
    // PdfMerge use it); fills LastConversion. 0, kConvertNoFile,
    // kConvertCannotWrite or kConvertNoPage.
    int WritePdfPages(PdfOutput& output, FaxFileKind kind);
    // Whether `path` names the open file (or, for AWD, its converter's
    // TIFF file), through any link: writing there would destroy it.
    bool IsSourceFile(const std::string& path, FaxFileKind kind) const;
    // The files a conversion of the open file to `outputPath` may write:
    // the path itself, or with split pages one name per page.
    std::vector<std::string> OutputPaths(const std::string& outputPath, FaxFileKind kind) const;
    // The same for ConvertToPdf: with split pages, one name per page of
    // every family (raw data may get other pages once converted).
    std::vector<std::string> PdfOutputPaths(const std::string& outputPath, const PdfOptions& options) const;
    uint16_t ResegmentRawPages();
    // The fax metadata of page `index` where the open file is laid out
    // as TIFF (TIFF, AWD and the TIFF-based families); empty otherwise.
    TiffFaxMetadata PageMetadata(int index);
    // How the coding of raw data was found (nullptr for other kinds, or
    // when nothing was): a guess that passed only at a lowered threshold
    // is one the user should know is weak.
    const CodingGuess* RawCodingGuess() const;
    void CloseFiles();
    // The file last given to Open.
    const std::string& sourcePath() const { return sourcePath_; }

    uint8_t loaded = 0;
    FaxFileKind kind = kKindRaw;
    uint16_t pageCount = 0;
    std::string pageFilePath;
    std::string segmentFilePath;
    std::string awdTiffPath;
    DetectionSettings settings;
    BilevelPage page;

private:
    bool RunAwdConverter(const std::string& source);
    void LoadInto(FaxFileKind kind, int index, BilevelPage& target);
    void NoteLeftOutPages(FaxFileKind kind);
    int CopyResult(int result);
    bool OpenWithReader(const std::string& path, FaxFileKind kind);
    void OpenRaw();
    void OpenAwd(const std::string& path);
    int ConvertWithReader(const std::string& outputPath, FaxFileKind kind);
    struct TurnSource;
    int OpenTurnSource(FaxFileKind kind, TurnSource& source);
    void WriteTurnedPages(TurnSource& source, int rotation, TiffOutput& output);
    int ConvertTurnedToTiff(const std::string& outputPath, FaxFileKind kind, int rotation);
    // A file a page worker opens, and the family it reads it as.
    struct PageFile {
        std::string path;
        FaxFileKind kind = kKindTiff;
    };
    bool WriteTiffPagesAsPdf(TiffReader& reader, const PageFile& file, PdfOutput& output, int pages,
                             const std::set<int>& skipped = {});
    bool WriteDecodedPagesAsPdf(FaxFileKind kind, PdfOutput& output);
    std::vector<std::unique_ptr<FaxDocument>> OpenPageWorkers(const PageFile& file, int pages) const;
    PageFile TiffLayoutFile(FaxFileKind kind) const;
    // Calls f with the reader of `kind`.
    template <class F>
    decltype(auto) WithReader(FaxFileKind kind, F&& f);

    TiffReader& tiff();
    RawFaxReader& raw();
    const RawFaxReader& raw() const;

    // One reader of each family's slot (FaxReaders.h), kept out of this
    // header so that its includers do not compile every reader.
    struct Readers;
    std::unique_ptr<Readers> readers_;

    ProgramRunner runner_;
    const CancelFlag* cancel_ = nullptr;
    unsigned pageWorkers_ = 1;
    std::string sourcePath_;  // the file the open reader reads
    std::string openProblem_;
    ConversionReport report_;
};

}  // namespace quillon
