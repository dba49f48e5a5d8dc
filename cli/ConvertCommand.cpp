// quillon-cli convert: fax files to TIFF or PDF, one, split, merged, or
// many into a folder on every core.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/Commands.h"
#include "cli/DamageNotes.h"
#include "cli/FolderOutputs.h"
#include "cli/Images.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "cli/PageWorkers.h"
#include "cli/Streams.h"
#include "container/OutputFile.h"
#include "document/PdfOutput.h"
#include "document/Reasons.h"
#include "document/TiffMerge.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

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
    pdf.rotation = options.rotation;
    return pdf;
}

// The files a conversion of `doc` to `output` may write, for the kind of
// output the run makes: PDF splits every family's pages.
std::vector<std::string> OutputPathsOf(const std::string& output, const FaxDocument& doc, FaxFileKind kind,
                                       const Options& options) {
    if (options.convertOutput == ConvertOutput::kTiff) return doc.OutputPaths(output, kind);
    return doc.PdfOutputPaths(output, PdfOptionsOf(options));
}

std::string OverwriteReason(const std::string& output, const std::string& source) {
    return "the output " + output + " would overwrite " + source +
           " (a file of this run, or a link to it); nothing is written";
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
        return OverwriteReason(path, source);
    }
    return {};
}

// One file's conversion, its pages checked for damage by up to
// `checkWorkers` threads beside it; 0, 1, or kExitPagesLeftOut when the
// output lacks some of its pages.
int ConvertOne(const std::string& input, const std::string& output, const Options& options, const RunInputs& inputs,
               unsigned checkWorkers) {
    OpenedFile file(input, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(input, problem);
    const bool toPdf = options.convertOutput == ConvertOutput::kPdf;
    if (file.kind() == kKindTiff && !toPdf && options.rotation == 0) return Fail(input, "is a TIFF file already");
    FaxDocument& doc = file.document();
    if (options.split && !toPdf && !CanSplitPages(file.kind())) {
        Note(input, "--split does not apply: " + std::string(FaxFileKindName(file.kind())) +
                        " files cannot be split into pages; it is converted to one file");
    }
    const std::string onto =
        OutputOntoAnInput(input, output, OutputPathsOf(output, doc, file.kind(), options), file.kind(), inputs);
    if (!onto.empty()) return Fail(input, onto);
    std::optional<DamageCheck> damage;
    if (options.checkDamage) damage.emplace(file, input, options, checkWorkers);
    doc.SetPageWorkers(PageWorkers(checkWorkers + 1));
    const int result = toPdf ? doc.ConvertToPdf(output, file.kind(), PdfOptionsOf(options))
                             : doc.ConvertToTiff(output, file.kind(), options.rotation);
    if (result == kConvertNoPage) NoteLeftOutPages(input, doc);
    if (result != 0) return Fail(input, ConvertReason(result, file.kind()));
    file.NoteWalkProblem();
    if (damage) damage->Report();
    // The output holds the pages that were left; say which are missing.
    return NoteLeftOutPages(input, doc);
}

// Converts every file into `folder` on all cores; 0 when all succeeded,
// 1 when a file failed, else kExitPagesLeftOut when an output lacks pages.
int ConvertIntoFolder(const Options& options) {
    std::error_code error;
    if (!fs::is_directory(options.output, error)) return Fail(options.output, "is not a folder");
    const size_t total = options.files.size();
    const std::vector<std::string> outputs =
        OutputsInFolder(options.output, options.files, options.convertOutput == ConvertOutput::kPdf ? ".pdf" : ".tif");
    const unsigned workers =
        std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(total)));
    // Cores the files leave idle go to checking each file's pages.
    const unsigned checkWorkers = std::max(1u, std::thread::hardware_concurrency() / workers) - 1;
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
                const int status = ConvertOne(input, outputs[i], options, inputs, checkWorkers);
                if (status == kExitPagesLeftOut) {
                    ++incomplete;
                } else {
                    failures += status;
                }
            }
            const size_t finished = ++done;
            if (progress) {
                std::lock_guard<std::mutex> lock(StderrLock());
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

// Where a merge's pages go: one PDF or one TIFF file.
class MergeTarget {
public:
    MergeTarget(const std::string& output, const Options& options) {
        if (options.convertOutput == ConvertOutput::kPdf) {
            pdf_ = std::make_unique<PdfMerge>(output, PdfOptionsOf(options));
        } else {
            tiff_ = std::make_unique<TiffMerge>(output, options.rotation);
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
    std::optional<DamageCheck> damage;
    if (options.checkDamage) damage.emplace(file, input, options, DamageCheck::SpareWorkers());
    file.document().SetPageWorkers(PageWorkers(DamageCheck::SpareWorkers() + 1));
    ConversionReport report;
    const int result = target.Add(file, ReadablePath(input, options), report);
    if (result == kConvertCannotWrite) return Fail(input, ConvertReason(result, file.kind()));
    if (result != 0 && result != kConvertNoPage) {
        Note(input, ConvertReason(result, file.kind()) + "; it is left out of the merge");
        return kExitPagesLeftOut;
    }
    file.NoteWalkProblem();
    if (damage) damage->Report();
    if (NoteLeftOutPages(input, report, file.document().pageCount) != 0 || result != 0) return kExitPagesLeftOut;
    return 0;
}

// Every page of every file, in order, into one output (`output`, the
// file -o names or a scratch file for standard output); 0 when all went
// in, kExitPagesLeftOut when some did not, 1 when nothing was written.
int MergeInto(const std::string& output, const Options& options) {
    const RunInputs inputs(options.files);
    const std::string source = inputs.InputAt(output);
    if (!source.empty()) {
        return Fail(options.output, "is " + source + " (a file of this run, or a link to it); nothing is written");
    }
    MergeTarget target(output, options);
    bool incomplete = false;
    for (const std::string& input : options.files) {
        const int status = MergeOne(input, options, target);
        if (status == 1) return 1;
        incomplete = incomplete || status == kExitPagesLeftOut;
    }
    const int result = target.Finish();
    const std::string shown = OutputDisplayName(options.output);
    if (result == kConvertNoPage) return Fail(shown, "no page of any file could be merged; nothing is written");
    if (result != 0) return Fail(shown, CannotBeWritten());
    return incomplete ? kExitPagesLeftOut : 0;
}

// The output made whole in a scratch file, then copied to standard output
// unless nothing was written.
int ConvertToStandardOutput(const Options& options) {
    const ScratchFolder scratch;
    if (!scratch.ok()) return Fail(kStandardOutputName, "cannot be written: no private scratch folder could be made");
    const std::string whole = scratch.File(options.convertOutput == ConvertOutput::kPdf ? "output.pdf" : "output.tif");
    const int status = options.merge ? MergeInto(whole, options)
                                     : ConvertOne(options.files[0], whole, options, RunInputs(options.files),
                                                  DamageCheck::SpareWorkers());
    if (status == 1) return status;
    const std::string why = CopyToStandardOutput(whole);
    return why.empty() ? status : Fail(kStandardOutputName, why);
}

}  // namespace

int RunConvert(const Options& options) {
    if (options.toStandardOutput) return ConvertToStandardOutput(options);
    if (options.merge) return MergeInto(options.output, options);
    if (options.intoFolder) return ConvertIntoFolder(options);
    return ConvertOne(options.files[0], options.output, options, RunInputs(options.files), DamageCheck::SpareWorkers());
}

}  // namespace quillon::cli
