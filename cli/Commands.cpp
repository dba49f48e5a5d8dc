#include "cli/Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "cli/ImageWriters.h"
#include "codec/FaxDecoder.h"
#include "document/FaxDocument.h"
#include "document/PdfOutput.h"
#include "document/TiffMerge.h"
#include "document/Reasons.h"
#include "document/OutputFile.h"
#include "document/ScratchFolder.h"
#include "platform/RunProgram.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

// Keeps messages of the conversion workers from mixing within a line. It is not recursive, so Fail
// and Note must not be called while it is held.
std::mutex stderrLock;

// Returns 1 so that a caller can return it as the exit status or add it to a count of failures.
int Fail(const std::string& file, const std::string& reason) {
    std::lock_guard<std::mutex> lock(stderrLock);
    std::cerr << "quillon-cli: " << file << ": " << reason << "\n";
    return 1;
}

// Something the user should know about a file that did not stop the command.
void Note(const std::string& file, const std::string& what) {
    std::lock_guard<std::mutex> lock(stderrLock);
    std::cerr << "quillon-cli: " << file << ": " << what << "\n";
}

// A document of its own, with its own scratch folder, open on one file.
class OpenedFile {
public:
    // The scratch paths, detection settings and program runner are all set before Open() reads the
    // file with them. The kind is found here too, so kind() holds the classified kind even before
    // Open().
    OpenedFile(const std::string& path, const Options& options) : path_(path) {
        document_.SetTempPaths(scratch_.File("qlstmp.tmp"), scratch_.File("segtemp.tmp"),
                               scratch_.File("qlvtif.tmp"));
        document_.SetDetectionSettings(options.detection);
        document_.SetProgramRunner(platform::RunProgram);
        kind_ = ClassifyFile(path);
    }

    // An empty string, or why the file gives no page.
    std::string Open() {
        if (!scratch_.ok()) return "no private scratch folder could be made";
        const std::string refused = WhyNotOpenable(path_, kind_);
        if (!refused.empty()) return refused;
        return WhyNoPage(document_, kind_, document_.Open(path_, kind_));
    }

    // "page N is ..." when the reader knows why page `index` gives no
    // page; empty otherwise.
    std::string PageProblem(int index) const { return PageProblemText(document_, index); }

    // Tells the user when the file had more pages than are read.
    void NoteWalkProblem() const {
        const std::string why = document_.WalkProblem();
        if (!why.empty()) Note(path_, why);
    }

    FaxDocument& document() { return document_; }
    FaxFileKind kind() const { return kind_; }

private:
    std::string path_;
    // Declared before document_, so it is destroyed after it: the scratch folder object outlives
    // the document that was given paths inside it.
    ScratchFolder scratch_;
    FaxDocument document_;
    FaxFileKind kind_ = kKindRaw;
};

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One page's line in the info output. `page` is borrowed and is dereferenced without a test, so it
// must not be null and what it points to must outlive the printing.
struct PageFacts {
    int index;
    const BilevelPage* page;
    std::string problem;  // why the page gives none, when known
};

// Builds the whole object in memory and writes it to stdout in one go. The optional keys,
// codingGuess and problem, are left out when there is nothing to say, rather than written as null
// or empty.
void PrintJson(const std::string& path, FaxFileKind kind, int pages, const std::vector<PageFacts>& facts,
               const CodingGuess* guess) {
    std::ostringstream out;
    out << "{\"path\": " << JsonString(path) << ", \"kind\": " << kind
        << ", \"family\": " << JsonString(std::string(FaxFileKindName(kind))) << ", \"pages\": " << pages;
    if (guess != nullptr) {
        out << ", \"codingGuess\": {\"threshold\": " << guess->threshold
            << ", \"lowConfidence\": " << (guess->lowConfidence ? "true" : "false") << "}";
    }
    out << ", \"pageInfo\": [";
    for (size_t i = 0; i < facts.size(); ++i) {
        const BilevelPage& p = *facts[i].page;
        // int{} makes a byte-sized field print as a number; a stream would write a uint8_t as a
        // character.
        out << (i ? ", " : "") << "{\"index\": " << facts[i].index << ", \"width\": " << p.width
            << ", \"height\": " << p.height << ", \"xres\": " << p.xResolution << ", \"yres\": " << p.yResolution
            << ", \"unit\": " << int{p.resolutionUnit} << ", \"coding\": " << int{p.coding}
            << ", \"codingName\": " << JsonString(std::string(PageCodingName(p.coding)))
            << ", \"bitOrder\": " << int{p.bitOrder};
        if (!facts[i].problem.empty()) out << ", \"problem\": " << JsonString(facts[i].problem);
        out << "}";
    }
    out << "]}\n";
    std::cout << out.str();
}

// Called once for each listed page. The file's own heading and the warning about a weak guess are
// tied to index 0, so they come out once, and only if page 0 is in the list.
void PrintText(const std::string& path, FaxFileKind kind, int pages, const PageFacts& f, const CodingGuess* guess,
               uint16_t threshold) {
    const BilevelPage& p = *f.page;
    if (f.index == 0) {
        std::cout << path << ": kind " << kind << " (" << FaxFileKindName(kind) << "), " << pages
                  << (pages == 1 ? " page\n" : " pages\n");
        if (guess != nullptr && guess->lowConfidence) {
            std::cout << "  the coding is a low-confidence guess: it held for " << guess->threshold
                      << " good lines in a row, not the " << threshold << " the threshold asks for\n";
        }
    }
    // A page with a known problem gets only this line, as its size and resolution would describe
    // no image.
    if (!f.problem.empty()) {
        std::cout << "  page " << f.index + 1 << ": no page, it is " << f.problem << "\n";
        return;
    }
    std::cout << "  page " << f.index + 1 << ": " << p.width << " x " << p.height << " pixels, " << p.xResolution
              << " x " << p.yResolution << " (unit " << int{p.resolutionUnit} << "), coding " << int{p.coding}
              << " " << PageCodingName(p.coding) << ", bit order " << int{p.bitOrder} << "\n";
}

// Only `text` is lowered, so `suffix` must be given in lower case. For "A.PNG" and ".png" the
// comparison starts at 5 - 4 = 1, the dot.
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

// The extension alone decides the format: whatever does not end in .png, a name without an
// extension included, is written as PBM.
bool WriteImage(const BilevelPage& page, const std::string& path) {
    return EndsWithIgnoringCase(path, ".png") ? WritePng(page, path) : WritePbm(page, path);
}

// The files of one convert run, as the file system knows them, so that
// no output of the run is written over one of them, under its own name
// or through a link.
class RunInputs {
public:
    explicit RunInputs(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            struct stat facts {};
            if (stat(file.c_str(), &facts) == 0) known_.push_back({facts.st_dev, facts.st_ino, file});
        }
    }

    // The input that `output` is, or names through links; empty when none.
    std::string InputAt(const std::string& output) const {
        struct stat facts {};
        if (stat(output.c_str(), &facts) != 0) return {};
        for (const Known& k : known_) {
            if (k.device == facts.st_dev && k.inode == facts.st_ino) return k.path;
        }
        return {};
    }

private:
    struct Known {
        dev_t device;
        ino_t inode;
        std::string path;
    };
    std::vector<Known> known_;
};

// Names the pages of `input` (`pageCount` of them) that its output lacks
// by `report`; 3 when there are some, else 0.
int NoteLeftOutPages(const std::string& input, const ConversionReport& report, int pageCount) {
    for (const ConversionReport::LeftOut& page : report.leftOut) {
        const std::string number = "page " + std::to_string(page.index + 1);
        Note(input, (page.why.empty() ? number + " gives no page" : number + " is " + page.why) +
                        "; it is left out of the conversion");
    }
    const int missing = pageCount - report.pagesWritten;
    if (missing > static_cast<int>(report.leftOut.size())) {
        Note(input, std::to_string(missing) + " of its " + std::to_string(pageCount) +
                        " pages are left out of the conversion");
    }
    return report.leftOut.empty() && missing <= 0 ? 0 : kExitPagesLeftOut;
}

int NoteLeftOutPages(const std::string& input, const FaxDocument& doc) {
    return NoteLeftOutPages(input, doc.LastConversion(), doc.pageCount);
}

PdfOptions PdfOptionsOf(const Options& options) {
    PdfOptions pdf;
    pdf.groupFour = options.groupFour;
    pdf.split = options.split;
    return pdf;
}

// The files a conversion of `doc` to `output` may write, for the kind of
// output the run makes: PDF splits every family's pages.
std::vector<std::string> OutputPathsOf(const std::string& output, const FaxDocument& doc, FaxFileKind kind,
                                       const Options& options) {
    if (options.convertOutput == ConvertOutput::kTiff) return doc.OutputPaths(output, kind);
    return doc.PdfOutputPaths(output, PdfOptionsOf(options));
}

// Why none of the files the conversion of `input` would write may be
// written: one of them is an input of the run or a link to one. Empty
// when all may.
std::string OutputOntoAnInput(const std::string& input, const std::string& output,
                              const std::vector<std::string>& paths, FaxFileKind kind, const RunInputs& inputs) {
    for (const std::string& path : paths) {
        const std::string source = inputs.InputAt(path);
        if (source.empty()) continue;
        if (path == output && inputs.InputAt(input) == source) return ConvertReason(kConvertOntoSource, kind);
        return "the output " + path + " would overwrite " + source +
               " (a file of this run, or a link to it); nothing is written";
    }
    return {};
}

// One file's conversion; 0, 1, or kExitPagesLeftOut when the output
// lacks some of its pages.
int ConvertOne(const std::string& input, const std::string& output, const Options& options,
               const RunInputs& inputs) {
    OpenedFile file(input, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(input, problem);
    const bool toPdf = options.convertOutput == ConvertOutput::kPdf;
    if (file.kind() == kKindTiff && !toPdf) return Fail(input, "is a TIFF file already");
    FaxDocument& doc = file.document();
    if (options.split && !toPdf && !CanSplitPages(file.kind())) {
        Note(input, "--split does not apply: " + std::string(FaxFileKindName(file.kind())) +
                        " files cannot be split into pages; it is converted to one file");
    }
    const std::string onto =
        OutputOntoAnInput(input, output, OutputPathsOf(output, doc, file.kind(), options), file.kind(), inputs);
    if (!onto.empty()) return Fail(input, onto);
    const int result = toPdf ? doc.ConvertToPdf(output, file.kind(), PdfOptionsOf(options))
                             : doc.ConvertToTiff(output, file.kind());
    if (result == kConvertNoPage) NoteLeftOutPages(input, doc);
    if (result != 0) return Fail(input, ConvertReason(result, file.kind()));
    file.NoteWalkProblem();
    // The output holds the pages that were left; say which are missing.
    return NoteLeftOutPages(input, doc);
}

// Each file's output in `folder`: its name with `extension` (".tif", or
// ".pdf") for its own, or, where two files would share that name
// ("fax.raw" and "fax.ds"), with `extension` added to its whole name. An output that is still shared
// (two folders' "fax.raw") is given to the first file only: the others
// get an empty name and are not converted, as the files would be written
// over each other by the workers at once.
std::vector<std::string> OutputsInFolder(const std::string& folder, const std::vector<std::string>& inputs,
                                         const std::string& extension) {
    std::map<std::string, int> stems;
    for (const std::string& input : inputs) ++stems[fs::path(input).stem().string()];
    std::vector<std::string> outputs;
    std::set<std::string> taken;
    for (const std::string& input : inputs) {
        const fs::path name = fs::path(input);
        const std::string base = stems[name.stem().string()] > 1 ? name.filename().string() : name.stem().string();
        std::string output = (fs::path(folder) / base).string() + extension;
        if (!taken.insert(output).second) output.clear();
        outputs.push_back(std::move(output));
    }
    return outputs;
}

// Converts every file into `folder` on all cores; 0 when all succeeded,
// 1 when a file failed, else kExitPagesLeftOut when an output lacks pages.
int ConvertIntoFolder(const Options& options) {
    std::error_code error;
    if (!fs::is_directory(options.output, error)) return Fail(options.output, "is not a folder");
    const size_t total = options.files.size();
    const std::vector<std::string> outputs = OutputsInFolder(
        options.output, options.files, options.convertOutput == ConvertOutput::kPdf ? ".pdf" : ".tif");
    const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                                             static_cast<unsigned>(total)));
    const bool progress = isatty(STDERR_FILENO) != 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<int> failures{0};
    std::atomic<int> incomplete{0};
    const RunInputs inputs(options.files);
    auto work = [&] {
        for (size_t i = next++; i < total; i = next++) {
            const std::string& input = options.files[i];
            if (outputs[i].empty()) {
                failures += Fail(input, "has the same name as another file to convert; convert it on its own");
            } else {
                const int status = ConvertOne(input, outputs[i], options, inputs);
                if (status == kExitPagesLeftOut) {
                    ++incomplete;
                } else {
                    failures += status;
                }
            }
            const size_t finished = ++done;
            if (progress) {
                std::lock_guard<std::mutex> lock(stderrLock);
                std::cerr << "\rconverted " << finished << " of " << total << (finished == total ? "\n" : "")
                          << std::flush;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    if (failures > 0) return 1;
    return incomplete > 0 ? kExitPagesLeftOut : 0;
}

// An output whose name says neither TIFF nor PDF is written as TIFF, as
// before PDF came; the user is told, in case ".pfd" was meant as PDF.
void NoteOutputKind(const std::string& output) {
    if (!HasConvertExtension(output)) Note(output, "is not named .tif, .tiff or .pdf; it is written as TIFF");
}

// Where a merge's pages go: one PDF or one TIFF file.
class MergeTarget {
public:
    explicit MergeTarget(const Options& options) {
        if (options.convertOutput == ConvertOutput::kPdf) {
            pdf_ = std::make_unique<PdfMerge>(options.output, PdfOptionsOf(options));
        } else {
            tiff_ = std::make_unique<TiffMerge>(options.output);
        }
    }

    // 0 or a conversion result; `report` tells which pages went in.
    int Add(OpenedFile& file, const std::string& input, ConversionReport& report) {
        if (pdf_) {
            const int result = pdf_->AddDocument(file.document(), file.kind());
            report = file.document().LastConversion();
            return result;
        }
        const int result = tiff_->AddDocument(file.document(), file.kind(), input);
        report = tiff_->LastAdded();
        return result;
    }
    int Finish() { return pdf_ ? pdf_->Finish() : tiff_->Finish(); }

private:
    std::unique_ptr<PdfMerge> pdf_;
    std::unique_ptr<TiffMerge> tiff_;
};

// One input of a merge into `target`: 0 when all its pages went in,
// kExitPagesLeftOut when some or all did not (each named), 1 when the
// output cannot be written at all.
int MergeOne(const std::string& input, const Options& options, MergeTarget& target) {
    OpenedFile file(input, options);
    const std::string problem = file.Open();
    if (!problem.empty()) {
        Note(input, problem + "; it is left out of the merge");
        return kExitPagesLeftOut;
    }
    ConversionReport report;
    const int result = target.Add(file, input, report);
    if (result == kConvertCannotWrite) return Fail(input, ConvertReason(result, file.kind()));
    if (result != 0 && result != kConvertNoPage) {
        Note(input, ConvertReason(result, file.kind()) + "; it is left out of the merge");
        return kExitPagesLeftOut;
    }
    file.NoteWalkProblem();
    if (NoteLeftOutPages(input, report, file.document().pageCount) != 0 || result != 0) return kExitPagesLeftOut;
    return 0;
}

// Every page of every file, in order, into one output; 0 when all went
// in, kExitPagesLeftOut when some did not, 1 when nothing was written.
int RunMerge(const Options& options) {
    NoteOutputKind(options.output);
    const RunInputs inputs(options.files);
    const std::string source = inputs.InputAt(options.output);
    if (!source.empty()) {
        return Fail(options.output, "is " + source + " (a file of this run, or a link to it); nothing is written");
    }
    MergeTarget target(options);
    bool incomplete = false;
    for (const std::string& input : options.files) {
        const int status = MergeOne(input, options, target);
        if (status == 1) return 1;
        incomplete = incomplete || status == kExitPagesLeftOut;
    }
    const int result = target.Finish();
    if (result == kConvertNoPage) return Fail(options.output, "no page of any file could be merged; nothing is written");
    if (result != 0) return Fail(options.output, CannotBeWritten());
    return incomplete ? kExitPagesLeftOut : 0;
}

}  // namespace

int RunInfo(const Options& options) {
    const std::string& path = options.files[0];
    OpenedFile file(path, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(path, problem);
    file.NoteWalkProblem();
    FaxDocument& doc = file.document();
    const int pages = doc.pageCount;
    std::vector<BilevelPage> kept;
    // The document can hold an image while its page count is 0, so at least the first page is
    // listed.
    const int listed = options.all ? std::max(pages, 1) : 1;
    for (int i = 0; i < listed; ++i) {
        if (i > 0) doc.LoadPage(file.kind(), i);
        BilevelPage facts;
        // Takes the page's facts out through its record, because the next LoadPage replaces
        // doc.page.
        ReadPageRecord(WritePageRecord(doc.page).data(), facts);
        kept.push_back(std::move(facts));
    }
    std::vector<PageFacts> facts;
    // A second loop on purpose: PageFacts points into `kept`, and a push_back that moved the
    // vector's storage would leave earlier pointers dangling.
    for (int i = 0; i < listed; ++i) {
        facts.push_back({i, &kept[static_cast<size_t>(i)], doc.PageProblem(i)});
    }
    const CodingGuess* guess = doc.RawCodingGuess();
    if (options.json) {
        PrintJson(path, file.kind(), pages, facts, guess);
    } else {
        for (const PageFacts& f : facts) PrintText(path, file.kind(), pages, f, guess, options.detection.Threshold);
    }
    return 0;
}

namespace {

// Page `index` (0-based) of `render --all`: the number in three digits
// before the output's extension ("page.pbm" gives "page001.pbm"), in full
// from the 1000th page on, so no name repeats.
std::string RenderedPagePath(const std::string& output, int index) {
    // A dot counts as the start of an extension only after the last slash. In "out.d/page" the dot
    // is at 3 and the slash at 5, so index 0 gives "out.d/page001"; "out/page.pbm" with index 11
    // gives "out/page012.pbm".
    const size_t slash = output.find_last_of('/');
    const size_t dot = output.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? output.substr(0, dot) : output;
    const std::string extension = hasExtension ? output.substr(dot) : std::string();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index + 1);
    return stem + number + extension;
}

// Every page, each into its own file; a page that cannot be decoded or
// written is reported and the others still go out.
int RenderEveryPage(OpenedFile& file, const std::string& path, const Options& options) {
    FaxDocument& doc = file.document();
    const int pages = std::max<int>(doc.pageCount, doc.HasImage() ? 1 : 0);
    if (pages == 0) return Fail(path, "holds no page");
    int failures = 0;
    for (int i = 0; i < pages; ++i) {
        if (i > 0) doc.LoadPage(file.kind(), i);
        if (!doc.HasImage()) {
            const std::string why = file.PageProblem(i);
            Fail(path, why.empty() ? "page " + std::to_string(i + 1) + " cannot be decoded" : why);
            ++failures;
            continue;
        }
        const std::string out = RenderedPagePath(options.output, i);
        if (!WriteImage(doc.page, out)) {
            Fail(out, CannotBeWritten());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int RunRender(const Options& options) {
    const std::string& path = options.files[0];
    OpenedFile file(path, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(path, problem);
    file.NoteWalkProblem();
    if (options.all) return RenderEveryPage(file, path, options);
    FaxDocument& doc = file.document();
    if (options.page > doc.pageCount && !(options.page == 1 && doc.HasImage())) {
        return Fail(path, "has no page " + std::to_string(options.page) + " (it has " +
                              std::to_string(doc.pageCount) + ")");
    }
    if (options.page > 1) doc.LoadPage(file.kind(), options.page - 1);
    if (!doc.HasImage()) {
        const std::string why = file.PageProblem(options.page - 1);
        return Fail(path, why.empty() ? "page " + std::to_string(options.page) + " cannot be decoded" : why);
    }
    if (!WriteImage(doc.page, options.output)) return Fail(options.output, CannotBeWritten());
    return 0;
}

int RunConvert(const Options& options) {
    if (options.merge) return RunMerge(options);
    if (options.intoFolder) return ConvertIntoFolder(options);
    NoteOutputKind(options.output);
    return ConvertOne(options.files[0], options.output, options, RunInputs(options.files));
}

int RunDecode(const Options& options) {
    const std::string& path = options.files[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot be opened");
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > static_cast<size_t>(INT32_MAX)) return Fail(path, "is too large");
    FaxDecoder decoder;
    BilevelPage page;
    const auto size = static_cast<int32_t>(data.size());
    const auto order = static_cast<uint8_t>(options.bitOrder);
    if (options.coding == kCodingG4) {
        decoder.InitG4(data.data(), size, order, 0, kWhiteIsOne, options.detection.FlagNum);
        decoder.SetNoFlags(options.detection.RawFaxFile);
        decoder.SetDimensions(options.width, options.maxRows);
        decoder.DecodeG4Page(page);
    } else {
        decoder.Init(data.data(), size, order, static_cast<uint8_t>(options.coding), kWhiteIsOne);
        decoder.SetDimensions(options.width, options.maxRows);
        decoder.DecodePage(page);
    }
    if (page.height <= 0) return Fail(path, "holds no decodable rows at that coding and width");
    if (!WriteImage(page, options.output)) return Fail(options.output, CannotBeWritten());
    return 0;
}

}  // namespace quillon::cli
