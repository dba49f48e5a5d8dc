#include "document/FaxDocument.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

#include "codec/FaxEncoder.h"
#include "codec/PageTransforms.h"
#include "container/LimitTexts.h"
#include "container/ScratchFolder.h"
#include "container/TiffCopy.h"
#include "container/TiffOutput.h"
#include "document/FaxReaders.h"
#include "document/OrderedPages.h"
#include "document/PdfPages.h"
#include "document/PdfTiffInfo.h"

namespace quillon {

namespace {

// Families whose readers open a file themselves (all but AWD and raw).
bool HasOwnReader(FaxFileKind kind) { return FamilyOf(kind).opening == FamilyOpening::kReader; }

// The reader class of a generic lambda's `auto& reader`.
template <class R>
using ReaderType = std::remove_cvref_t<R>;

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

// Where the program runner will find `program`, as posix_spawnp looks:
// each folder of PATH in turn, the current folder for an empty one, and
// the system's folders when PATH is not set.
bool IsOnSearchPath(const std::string& program) {
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(':', start);
        const std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code error;
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        constexpr auto kRunnable = std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec;
        if (!error && std::filesystem::is_regular_file(status) &&
            (status.permissions() & kRunnable) != std::filesystem::perms::none) {
            return true;
        }
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// The `n`-th (from 0) page number that is not in `skipped`: the page of
// the open file that page n of a conversion's TIFF file came from, when
// the conversion left out the pages `skipped`.
int NthPageNotIn(const std::set<int>& skipped, int n) {
    int page = 0;
    for (int seen = -1; seen < n; ++page) {
        if (skipped.count(page) == 0) ++seen;
    }
    return page - 1;
}

std::set<int> PagesOf(const std::vector<ConversionReport::LeftOut>& pages) {
    std::set<int> numbers;
    for (const ConversionReport::LeftOut& page : pages) numbers.insert(page.index);
    return numbers;
}

void SortByPage(std::vector<ConversionReport::LeftOut>& pages) {
    std::sort(pages.begin(), pages.end(),
              [](const ConversionReport::LeftOut& a, const ConversionReport::LeftOut& b) { return a.index < b.index; });
}

// Files laid out as TIFF, which the TIFF reader reads page by page.
bool HasTiffLayout(FaxFileKind kind) { return FamilyOf(kind).reader == ReaderSlot::kTiff; }

// A decoded page coded as Group 4, top left first; false when it could
// not be coded.
bool CodeAsGroupFour(const BilevelPage& page, std::vector<uint8_t>& coded) {
    EncodeOptions options;
    options.coding = kCodingG4;
    options.bitOrder = kMsbFirst;
    return EncodePage(page, options, 0, coded) == kEncodeOk && coded.size() <= UINT32_MAX;
}

// A page coded by CodeAsGroupFour as page `index` of `output`, in one
// strip, with the size and resolution of `page` (whose raster may be gone
// already); false when it could not be written.
bool WriteGroupFourPage(TiffOutput& output, int index, uint16_t count, const BilevelPage& page,
                        const std::vector<uint8_t>& coded) {
    TiffWriter* writer = output.BeginPage(index);
    if (writer == nullptr) return false;
    writer->SetCoding(kCodingG4, 0);
    writer->SetFillOrder(1);
    writer->SetOrientation(1);
    writer->SetSize(static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height));
    writer->SetPageNumber(static_cast<uint16_t>(index), count);
    writer->WriteDirectory(writer->AppendPage(coded.data(), static_cast<uint32_t>(coded.size()), page.xResolution,
                                              page.yResolution, page.resolutionUnit));
    return writer->ok();
}

// A page of a TIFF file as a PDF page image, made on a worker.
struct MadePdfPage {
    PdfImage image;
    bool made = false;
    std::string unturnable;  // why the page could not be turned, when that is why it gave none
    std::string readerNote;  // why the page gave no page, as its reader noted it
};

// A page turned and coded as Group 4, made on a worker.
struct TurnedPage {
    BilevelPage shape;  // the turned page's size and resolution, without its raster
    std::vector<uint8_t> coded;
    bool loaded = false;  // the source gave a page at all
    bool codedWhole = false;
    std::string unturnable;
    std::string readerNote;
};

// Turns `decoded` and codes it into `made`.
void TurnAndCode(const BilevelPage& decoded, int rotation, TurnedPage& made) {
    made.loaded = decoded.width > 0 && decoded.height > 0;
    if (!made.loaded) return;
    const std::string problem = RotatePageProblem(decoded, rotation);
    BilevelPage turned = problem.empty() ? RotatePage(decoded, rotation) : BilevelPage{};
    if (turned.width <= 0) {
        made.unturnable = problem.empty() ? "too large to turn in the memory there is" : problem;
        return;
    }
    made.codedWhole = CodeAsGroupFour(turned, made.coded);
    turned.pixels = {};
    made.shape = std::move(turned);
}

// Whether pages of `reader` are decoded on their way into a PDF made as
// `options` ask: turned, or, judging by the first page, coded anew. Pages
// that go in as they are coded are only copied, which page workers would
// slow down.
bool DecodesTiffPagesForPdf(TiffReader& reader, const PdfOptions& options) {
    if (options.rotation != 0) return true;
    if (reader.pageTable.count() == 0) return false;
    const int entries = reader.ReadDirectory(reader.pageTable.Entry(0));
    if (entries <= 0) return false;
    TiffPageTags tags;
    reader.ParseTags(entries, tags);
    return !PassThroughOf(tags, options).possible;
}

// The note a worker's reader made for a page, on the reader the
// conversion reports from; a page that loaded leaves no note to copy.
void CopyReaderNote(FaxFormatReader& reader, int index, const std::string& note) {
    if (!note.empty()) reader.NotePageProblem(index, note);
}

}  // namespace

struct FaxDocument::Readers {
    FaxReaders all;
};

FaxDocument::FaxDocument() : readers_(std::make_unique<Readers>()) {}
FaxDocument::~FaxDocument() = default;

TiffReader& FaxDocument::tiff() { return std::get<TiffReader>(readers_->all); }
RawFaxReader& FaxDocument::raw() { return std::get<RawFaxReader>(readers_->all); }
const RawFaxReader& FaxDocument::raw() const { return std::get<RawFaxReader>(readers_->all); }

const CodingGuess* FaxDocument::RawCodingGuess() const {
    return kind == kKindRaw && raw().guess.found ? &raw().guess : nullptr;
}

template <class F>
decltype(auto) FaxDocument::WithReader(FaxFileKind k, F&& f) {
    return WithReaderIn(readers_->all, FamilyOf(k).reader, std::forward<F>(f));
}

void FaxDocument::SetCancelFlag(const CancelFlag* flag) {
    cancel_ = flag;
    std::apply([flag](auto&... reader) { ((reader.cancel = flag), ...); }, readers_->all);
}

void FaxDocument::SetScratchFolder(const ScratchFolder& folder) {
    pageFilePath = folder.File("qlstmp.tmp");
    segmentFilePath = folder.File("segtemp.tmp");
    awdTiffPath = folder.File("qlvtif.tmp");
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
    const std::string converter = std::string("the AWD converter ") + kAwdConverter;
    if (!IsOnSearchPath(kAwdConverter)) {
        openProblem_ = converter + " is not on PATH";
        return false;
    }
    // A relative name that starts with '-' would reach the converter as an
    // option; with "./" in front it stays a file name.
    std::string file = source;
    if (!file.empty() && file[0] == '-') file = "./" + file;
    if (!runner_({kAwdConverter, "/c", file, awdTiffPath})) {
        openProblem_ = converter + " could not be run";
        return false;
    }
    if (!std::filesystem::exists(awdTiffPath, ignored)) {
        openProblem_ = converter + " wrote no TIFF file";
        return false;
    }
    return true;
}

// false when the file cannot be opened. A header that does not fit
// closes the file again and leaves no page.
bool FaxDocument::OpenWithReader(const std::string& path, FaxFileKind k) {
    return WithReader(k, [&](auto& reader) {
        // Kofax DS pages are TIFF files of their own, unpacked into the
        // document's private scratch file.
        if constexpr (UnpacksToScratchTiff<ReaderType<decltype(reader)>>) reader.scratchTiffPath = awdTiffPath;
        reader.OpenFile(path);
        if (!reader.IsOpen()) return false;
        if constexpr (ChecksFileSignature<ReaderType<decltype(reader)>>) {
            if (FamilyOf(k).checksSignature && reader.CheckSignature() != 0) return true;
        }
        pageCount = reader.CountPages();
        loaded = (k == kKindBitware || k == kKindBmp || k == kKindDcx) ? (pageCount > 0) : 1;
        return true;
    });
}

// Nothing of the file opened before survives: a file that cannot be
// opened, or whose header does not fit, has no pages.
int FaxDocument::Open(const std::string& path, FaxFileKind k) {
    ResetPage(page);
    pageCount = 0;
    loaded = 0;
    kind = k;
    sourcePath_ = path;
    openProblem_.clear();
    report_ = {};
    if (HasOwnReader(k)) {
        if (!OpenWithReader(path, k)) return -1;
    } else if (k == kKindAwd) {
        OpenAwd(path);
    } else {
        raw().OpenFile(path);
        if (!raw().IsOpen()) return -1;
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
    tiff().OpenFile(awdTiffPath);
    tiff().CloseFile();
    const std::string converter = std::string("the AWD converter ") + kAwdConverter;
    if (openProblem_.empty()) openProblem_ = converter + (ran ? " wrote no readable TIFF file" : " could not be run");
    tiff().NotePageProblem(0, "unreadable: " + openProblem_);
}

// Raw data says nothing about itself: the whole stream is detected and
// decoded into the scratch files, and pages are cut from those.
void FaxDocument::OpenRaw() {
    RawFaxReader& reader = raw();
    reader.pageFilePath = pageFilePath;
    reader.segmentFilePath = segmentFilePath;
    reader.threshold = settings.Threshold;
    reader.flagNum = settings.FlagNum;
    reader.minWidth = settings.MinWidth;
    reader.rawFaxFile = settings.RawFaxFile;
    reader.totalRows = 0;
    reader.linesPerPage = 0;
    if (reader.Detect(settings.BitOrder, settings.NonStandardWidth) < 0 ||
        reader.ReadPageHeader(pageFilePath, page) != 0) {
        pageCount = 0;
        loaded = 0;
        return;
    }
    if (settings.ForcedYResolution != 0) page.yResolution = settings.ForcedYResolution;
    reader.SetLinesPerPage(page.paperSize, page.yResolution);
    pageCount = reader.CountPages();
    loaded = 1;
}

void FaxDocument::LoadInto(FaxFileKind k, int index, BilevelPage& target) {
    WithReader(k, [&](auto& reader) {
        // Readers that detect each page's coding take the settings anew.
        if constexpr (DetectsPageCoding<ReaderType<decltype(reader)>>) {
            reader.threshold = settings.Threshold;
            reader.flagNum = settings.FlagNum;
        }
        // A reader that decodes no CCITT data leaves the damage as none.
        target.damage = {};
        reader.LoadPage(index, target);
    });
}

int FaxDocument::LoadPage(FaxFileKind k, int index) {
    const bool raw = !HasOwnReader(k) && k != kKindAwd;
    if (!raw || loaded) LoadInto(k, index, page);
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

// The pages the output lacks: those whose readers noted why they give no
// page, and, when that does not account for all of them, the others that
// give none when loaded again.
void FaxDocument::NoteLeftOutPages(FaxFileKind k) {
    const int missing = pageCount - report_.pagesWritten;
    if (missing <= 0) return;
    std::vector<int> unexplained;
    for (int i = 0; i < pageCount; ++i) {
        std::string why = PageProblem(i);
        if (why.empty()) {
            unexplained.push_back(i);
        } else {
            report_.leftOut.push_back({i, std::move(why)});
        }
    }
    if (static_cast<int>(report_.leftOut.size()) >= missing) return;
    for (int i : unexplained) {
        BilevelPage probe;
        LoadInto(k, i, probe);
        if (probe.width <= 0 || probe.height <= 0) report_.leftOut.push_back({i, PageProblem(i)});
    }
    std::sort(report_.leftOut.begin(), report_.leftOut.end(),
              [](const ConversionReport::LeftOut& a, const ConversionReport::LeftOut& b) { return a.index < b.index; });
}

int FaxDocument::ConvertWithReader(const std::string& outputPath, FaxFileKind k) {
    TiffOutput output(outputPath, settings.SplitPages == 1 && CanSplitPages(k));
    WithReader(k, [&](auto& reader) {
        using Reader = ReaderType<decltype(reader)>;
        if constexpr (WritesTiffPages<Reader>) {
            reader.WriteTiff(output, pageCount);
        } else if constexpr (WritesTiffLikePage<Reader>) {
            reader.WriteTiff(output, page);
        }
    });
    output.Finish();
    report_.pagesWritten = output.pagesWritten();
    if (!output.ok()) return kConvertCannotWrite;
    NoteLeftOutPages(k);
    return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
}

std::vector<std::string> FaxDocument::OutputPaths(const std::string& outputPath, FaxFileKind k) const {
    if (settings.SplitPages != 1 || !CanSplitPages(k)) return {outputPath};
    std::vector<std::string> paths;
    paths.reserve(pageCount);
    for (int i = 0; i < pageCount; ++i) paths.push_back(TiffOutput::SplitPagePath(outputPath, i));
    return paths;
}

int FaxDocument::ConvertToTiff(const std::string& outputPath, FaxFileKind k, int rotation) {
    if (rotation != 0) return ConvertTurnedToTiff(outputPath, k, rotation);
    report_ = {};
    // Writing onto the file being read would destroy it before it is read.
    for (const std::string& path : OutputPaths(outputPath, k)) {
        if (SameFile(path, sourcePath_) || (k == kKindAwd && SameFile(path, awdTiffPath))) {
            return kConvertOntoSource;
        }
    }
    // The converter's output is open in the TIFF reader, which then holds
    // the reasons for the pages the copy leaves out.
    if (k == kKindAwd) {
        return tiff().IsOpen() ? CopyResult(CopyTiff(tiff(), outputPath))
                               : CopyResult(CopyTiff(awdTiffPath, outputPath));
    }
    if (!WithReader(k, [](auto& reader) { return reader.IsOpen(); })) return kConvertNoFile;
    switch (k) {
        case kKindTiff: return kConvertNoFile;
        case kKindFaxwizard:
        case kKindZetafax: return CopyResult(RewriteTiff(tiff(), outputPath));
        default: return ConvertWithReader(outputPath, k);
    }
}

// Where a turned conversion takes its pages: `count` pages by `load`, the
// i-th being page SourceIndex(i) of the open file.
struct FaxDocument::TurnSource {
    ScratchFolder scratch;
    TiffReader converted;  // the family's own conversion, where pages go through one
    std::function<void(int, BilevelPage&)> load;
    FaxFormatReader* reader = nullptr;  // the reader `load` reads with
    PageFile file;                      // what a worker opens to load the same pages with a reader of its own
    int count = 0;
    std::set<int> leftOut;      // pages of the open file that `converted` lacks
    ConversionReport byReader;  // and why, when pages went through `converted`

    int SourceIndex(int i) const { return NthPageNotIn(leftOut, i); }
};

// Pages come as the PDF route takes them: TIFF-layout files' straight
// from the TIFF reader, decoded rasters' (APF, DCX) from their readers, so
// that a width that is not whole bytes stays as it is; the other
// families' from the TIFF file their own conversion writes, whose pages
// are the open file's in order less those it left out.
int FaxDocument::OpenTurnSource(FaxFileKind k, TurnSource& source) {
    source.count = pageCount;
    if (HasTiffLayout(k) && tiff().IsOpen()) {
        source.load = [this](int i, BilevelPage& to) { tiff().LoadPage(i, to); };
        source.reader = &tiff();
        source.file = TiffLayoutFile(k);
        return 0;
    }
    if (k == kKindTiff) return kConvertNoFile;
    if (k == kKindApf || k == kKindDcx) {
        if (!WithReader(k, [](auto& reader) { return reader.IsOpen(); })) return kConvertNoFile;
        source.load = [this, k](int i, BilevelPage& to) { LoadInto(k, i, to); };
        source.reader = WithReader(k, [](FaxFormatReader& reader) { return &reader; });
        source.file = {sourcePath_, k};
        return 0;
    }
    if (!source.scratch.ok()) return kConvertCannotWrite;
    const std::string pagesTiff = source.scratch.File("pages.tif");
    const uint8_t split = settings.SplitPages;
    settings.SplitPages = 0;
    const int result = ConvertToTiff(pagesTiff, k);
    settings.SplitPages = split;
    if (result != 0) return result;
    source.converted.OpenFile(pagesTiff);
    if (!source.converted.IsOpen() || source.converted.CheckSignature() != 0) return kConvertCannotWrite;
    source.load = [&source](int i, BilevelPage& to) { source.converted.LoadPage(i, to); };
    source.reader = &source.converted;
    source.file = {pagesTiff, kKindTiff};
    source.count = source.converted.CountPages();
    source.byReader = report_;
    source.leftOut = PagesOf(report_.leftOut);
    return 0;
}

// Each page of `source` turned into `output`, under its number in the
// open file; stops at the first page that cannot be written. The pages
// are decoded, turned and coded on the page workers where there are some.
void FaxDocument::WriteTurnedPages(TurnSource& source, int rotation, TiffOutput& output) {
    using Pages = OrderedPages<TurnedPage>;
    const auto makerOf = [rotation](std::function<void(int, BilevelPage&)> load, const FaxFormatReader* reader) {
        return [rotation, load = std::move(load), reader](int i, TurnedPage& made) {
            BilevelPage decoded;
            load(i, decoded);
            TurnAndCode(decoded, rotation, made);
            if (!made.loaded) made.readerNote = reader->PageProblem(i);
        };
    };
    const std::vector<std::unique_ptr<FaxDocument>> workers = OpenPageWorkers(source.file, source.count);
    std::vector<Pages::Make> makers;
    for (const std::unique_ptr<FaxDocument>& worker : workers) {
        FaxDocument* own = worker.get();
        const FaxFileKind readAs = source.file.kind;
        const FaxFormatReader* reader = own->WithReader(readAs, [](FaxFormatReader& r) { return &r; });
        makers.emplace_back(makerOf([own, readAs](int i, BilevelPage& to) { own->LoadInto(readAs, i, to); }, reader));
    }
    if (makers.empty()) makers.emplace_back(makerOf(source.load, source.reader));
    Pages::Run(source.count, std::move(makers), [&](int i, TurnedPage& made) {
        const int index = source.SourceIndex(i);
        if (!made.loaded) {
            CopyReaderNote(*source.reader, i, made.readerNote);
            return true;
        }
        if (!made.unturnable.empty()) {
            report_.leftOut.push_back({index, std::move(made.unturnable)});
            return true;
        }
        return made.codedWhole &&
               WriteGroupFourPage(output, index, static_cast<uint16_t>(source.count), made.shape, made.coded);
    });
}

// Every page decoded, turned and coded anew.
int FaxDocument::ConvertTurnedToTiff(const std::string& outputPath, FaxFileKind k, int rotation) {
    report_ = {};
    if (rotation != 90 && rotation != 180 && rotation != 270) return kConvertNoFile;
    for (const std::string& path : OutputPaths(outputPath, k)) {
        if (IsSourceFile(path, k)) return kConvertOntoSource;
    }
    TurnSource source;
    const int opened = OpenTurnSource(k, source);
    if (opened != 0) return opened;
    report_ = {};
    TiffOutput output(outputPath, settings.SplitPages == 1 && CanSplitPages(k));
    WriteTurnedPages(source, rotation, output);
    output.Finish();
    if (!output.ok()) return kConvertCannotWrite;
    report_.pagesWritten = output.pagesWritten();
    if (!source.converted.IsOpen()) {
        NoteLeftOutPages(k);
    } else {
        const auto& byReader = source.byReader.leftOut;
        report_.leftOut.insert(report_.leftOut.end(), byReader.begin(), byReader.end());
        SortByPage(report_.leftOut);
    }
    return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
}

// A TIFF-layout copy writes every page it can and notes on the TIFF
// reader why it left out the others (-3); with none written it makes no
// file at all.
int FaxDocument::CopyResult(int result) {
    if (result == 0) {
        report_.pagesWritten = pageCount;
        return 0;
    }
    if (result != kCopyPagesLeftOut) return result;
    for (int i = 0; i < pageCount; ++i) {
        std::string why = tiff().PageProblem(i);
        if (!why.empty()) report_.leftOut.push_back({i, std::move(why)});
    }
    // Without the reader's notes (a copy from the converter's file by
    // name) nothing tells which pages are missing.
    if (report_.leftOut.empty()) return result;
    report_.pagesWritten = pageCount - static_cast<int>(report_.leftOut.size());
    return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
}

// Every page of `reader` into `output`; false when a file could not be
// written. The reader's pages are the open file's less `skipped`; a page
// that cannot be turned as the output asks is noted under its own number.
// `reader` is open on `file`, which page workers open for themselves
// when the pages are decoded; the images are made on them where there are
// some.
bool FaxDocument::WriteTiffPagesAsPdf(TiffReader& reader, const PageFile& file, PdfOutput& output, int pages,
                                      const std::set<int>& skipped) {
    if (!output.HasInfo()) {
        output.SetInfo(TiffDocumentInfo(reader, pages));
        output.MarkInfo();
    }
    using Pages = OrderedPages<MadePdfPage>;
    const PdfOptions options = output.options();
    const auto makerOf = [options](TiffReader& from) {
        return [options, &from](int i, MadePdfPage& made) {
            made.made = PdfImageOfTiffPage(from, i, options, made.image);
            if (made.made) return;
            made.readerNote = from.PageProblem(i);
            // A page that gave no image when turned is noted when the
            // turn itself is why.
            if (options.rotation == 0) return;
            BilevelPage decoded;
            from.LoadPage(i, decoded);
            made.unturnable = RotatePageProblem(decoded, options.rotation);
        };
    };
    const std::vector<std::unique_ptr<FaxDocument>> workers = DecodesTiffPagesForPdf(reader, options)
                                                                  ? OpenPageWorkers(file, pages)
                                                                  : std::vector<std::unique_ptr<FaxDocument>>{};
    std::vector<Pages::Make> makers;
    makers.reserve(std::max<size_t>(workers.size(), 1));
    for (const std::unique_ptr<FaxDocument>& worker : workers) makers.emplace_back(makerOf(worker->tiff()));
    if (makers.empty()) makers.emplace_back(makerOf(reader));
    return Pages::Run(pages, std::move(makers), [&](int i, MadePdfPage& made) {
        if (!made.made) {
            CopyReaderNote(reader, i, made.readerNote);
            if (!made.unturnable.empty()) report_.leftOut.push_back({NthPageNotIn(skipped, i), made.unturnable});
            return true;
        }
        if (!output.AddPage(made.image)) return false;
        ++report_.pagesWritten;
        return true;
    });
}

// Families whose pages are decoded rasters (PCX pages, APF's prefixed
// lines) go in as the pages shown: their TIFF files round the width up to
// whole bytes, which a PDF page need not.
bool FaxDocument::WriteDecodedPagesAsPdf(FaxFileKind k, PdfOutput& output) {
    using Pages = OrderedPages<MadePdfPage>;
    const int rotation = output.options().rotation;
    const auto makerOf = [rotation, k](FaxDocument& from) {
        return [rotation, k, &from](int i, MadePdfPage& made) {
            BilevelPage decoded;
            from.LoadInto(k, i, decoded);
            made.readerNote = from.PageProblem(i);
            if (rotation != 0) {
                made.unturnable = RotatePageProblem(decoded, rotation);
                if (!made.unturnable.empty()) return;
                decoded = RotatePage(decoded, rotation);
            }
            made.made = PdfImageOfPage(decoded, made.image);
        };
    };
    const std::vector<std::unique_ptr<FaxDocument>> workers = OpenPageWorkers({sourcePath_, k}, pageCount);
    std::vector<Pages::Make> makers;
    makers.reserve(std::max<size_t>(workers.size(), 1));
    for (const std::unique_ptr<FaxDocument>& worker : workers) makers.emplace_back(makerOf(*worker));
    if (makers.empty()) makers.emplace_back(makerOf(*this));
    return Pages::Run(pageCount, std::move(makers), [&](int i, MadePdfPage& made) {
        WithReader(k, [&](FaxFormatReader& reader) { CopyReaderNote(reader, i, made.readerNote); });
        if (!made.unturnable.empty()) {
            report_.leftOut.push_back({i, std::move(made.unturnable)});
            return true;
        }
        if (!made.made) return true;
        if (!output.AddPage(made.image)) return false;
        ++report_.pagesWritten;
        return true;
    });
}

// The file the TIFF reader reads for a TIFF-layout family.
FaxDocument::PageFile FaxDocument::TiffLayoutFile(FaxFileKind k) const {
    return k == kKindAwd ? PageFile{awdTiffPath, kKindTiff} : PageFile{sourcePath_, k};
}

// Documents of their own on `file`, one for each page worker, when the
// conversion has several pages and may use several workers (the calling
// thread only writes then); none otherwise, and none when one would not
// see the `pages` pages the conversion expects (the file changed since),
// so that the pages are then decoded on the calling thread as ever.
std::vector<std::unique_ptr<FaxDocument>> FaxDocument::OpenPageWorkers(const PageFile& file, int pages) const {
    std::vector<std::unique_ptr<FaxDocument>> workers;
    const unsigned wanted = PageMakersFor(pageWorkers_, pages);
    if (wanted <= 1 || file.path.empty() || !HasOwnReader(file.kind)) return workers;
    for (unsigned w = 0; w < wanted; ++w) {
        auto worker = std::make_unique<FaxDocument>();
        worker->settings = settings;
        worker->kind = file.kind;
        worker->SetCancelFlag(cancel_);
        if (!worker->OpenWithReader(file.path, file.kind) || worker->pageCount != pages) return {};
        workers.push_back(std::move(worker));
    }
    return workers;
}

// TIFF-layout files give their pages straight from the TIFF reader; the
// other families go through the TIFF file their conversion writes, which
// every family's judges hold to libtiff's reading, in a private scratch
// folder that goes with the conversion.
int FaxDocument::WritePdfPages(PdfOutput& output, FaxFileKind k) {
    report_ = {};
    if (HasTiffLayout(k)) {
        if (!tiff().IsOpen()) return kConvertNoFile;
        if (!WriteTiffPagesAsPdf(tiff(), TiffLayoutFile(k), output, pageCount)) return kConvertCannotWrite;
        NoteLeftOutPages(k);
        return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
    }
    if (k == kKindApf || k == kKindDcx) {
        if (!WithReader(k, [](auto& reader) { return reader.IsOpen(); })) return kConvertNoFile;
        if (!WriteDecodedPagesAsPdf(k, output)) return kConvertCannotWrite;
        NoteLeftOutPages(k);
        return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
    }
    ScratchFolder scratch;
    if (!scratch.ok()) return kConvertCannotWrite;
    const std::string pagesTiff = scratch.File("pages.tif");
    const uint8_t split = settings.SplitPages;
    settings.SplitPages = 0;
    const int converted = ConvertToTiff(pagesTiff, k);
    settings.SplitPages = split;
    if (converted != 0) return converted;
    const ConversionReport tiffReport = report_;
    TiffReader pages;
    pages.OpenFile(pagesTiff);
    if (!pages.IsOpen() || pages.CheckSignature() != 0) return kConvertCannotWrite;
    const int count = pages.CountPages();
    report_ = {};
    const std::set<int> skipped = PagesOf(tiffReport.leftOut);
    const bool written = WriteTiffPagesAsPdf(pages, {pagesTiff, kKindTiff}, output, count, skipped);
    pages.CloseFile();
    std::error_code ignored;
    std::filesystem::remove(pagesTiff, ignored);
    if (!written) return kConvertCannotWrite;
    // The pages the TIFF file lacks are those the PDF lacks, unless a page
    // of it gave no image, which a file this program wrote does not but
    // for a page too tall to turn.
    report_.leftOut.insert(report_.leftOut.end(), tiffReport.leftOut.begin(), tiffReport.leftOut.end());
    SortByPage(report_.leftOut);
    return report_.pagesWritten > 0 ? 0 : kConvertNoPage;
}

std::vector<std::string> FaxDocument::PdfOutputPaths(const std::string& outputPath, const PdfOptions& options) const {
    if (!options.split) return {outputPath};
    std::vector<std::string> paths;
    paths.reserve(pageCount);
    for (int i = 0; i < pageCount; ++i) paths.push_back(PdfOutput::SplitPagePath(outputPath, i));
    return paths;
}

bool FaxDocument::IsSourceFile(const std::string& path, FaxFileKind k) const {
    return SameFile(path, sourcePath_) || (k == kKindAwd && SameFile(path, awdTiffPath));
}

int FaxDocument::ConvertToPdf(const std::string& outputPath, FaxFileKind k, const PdfOptions& options) {
    report_ = {};
    for (const std::string& path : PdfOutputPaths(outputPath, options)) {
        if (IsSourceFile(path, k)) return kConvertOntoSource;
    }
    PdfOutput output(outputPath, options);
    const int result = WritePdfPages(output, k);
    output.Finish();
    if (result != 0) return result;
    if (!output.ok()) return kConvertCannotWrite;
    return output.pagesWritten() > 0 ? 0 : kConvertNoPage;
}

TiffFaxMetadata FaxDocument::PageMetadata(int index) {
    if (!HasTiffLayout(kind) || !tiff().IsOpen()) return {};
    return ReadTiffFaxMetadata(tiff(), index);
}

uint16_t FaxDocument::ResegmentRawPages() {
    if (kind == kKindRaw && raw().IsOpen()) {
        raw().SetLinesPerPage(page.paperSize, page.yResolution);
        pageCount = raw().CountPages();
    }
    return pageCount;
}

void FaxDocument::CloseFiles() {
    std::apply([](auto&... reader) { (reader.CloseFile(), ...); }, readers_->all);
}

}  // namespace quillon
