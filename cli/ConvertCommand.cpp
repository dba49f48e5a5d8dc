// quillon-cli convert: fax files to TIFF or PDF, one, split, merged, or
// many into a folder on every core.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "cli/BatchReport.h"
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
// or through a link. Sorted by device and inode, with the index of the
// name rather than a copy: a run of a million files looks each output up
// at once and holds no second list of names.
class RunInputs {
public:
    explicit RunInputs(const std::vector<std::string>& files) : files_(files) {
        known_.reserve(files.size());
        for (size_t i = 0; i < files.size(); ++i) Know(i);
        std::sort(known_.begin(), known_.end());
    }

    // Another file the run must not write over (its report).
    void Add(const std::string& path) {
        others_.push_back(path);
        Know(files_.size() + others_.size() - 1);
        std::sort(known_.begin(), known_.end());
    }

    // The input that `output` is, or names through links; empty when none.
    std::string InputAt(const std::string& output) const {
        struct stat facts {};
        if (stat(output.c_str(), &facts) != 0) return {};
        const Known key{facts.st_dev, facts.st_ino, 0};
        const auto at = std::lower_bound(known_.begin(), known_.end(), key);
        if (at == known_.end() || at->device != key.device || at->inode != key.inode) return {};
        return NameOf(at->index);
    }

private:
    struct Known {
        dev_t device;
        ino_t inode;
        size_t index;
        bool operator<(const Known& other) const {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };
    void Know(size_t index) {
        struct stat facts {};
        if (stat(NameOf(index).c_str(), &facts) == 0) known_.push_back({facts.st_dev, facts.st_ino, index});
    }
    const std::string& NameOf(size_t index) const {
        return index < files_.size() ? files_[index] : others_[index - files_.size()];
    }

    const std::vector<std::string>& files_;
    std::vector<std::string> others_;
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

// Which file each of `paths` is now (device and inode; none where there
// is no file): an output renamed into place is a new file, so comparing
// before and after tells which were written, whatever the clock says.
using FileIdentities = std::vector<std::optional<std::pair<dev_t, ino_t>>>;

FileIdentities IdentitiesOf(const std::vector<std::string>& paths) {
    FileIdentities identities;
    identities.reserve(paths.size());
    for (const std::string& path : paths) {
        struct stat facts {};
        if (lstat(path.c_str(), &facts) == 0) {
            identities.emplace_back(std::make_pair(facts.st_dev, facts.st_ino));
        } else {
            identities.emplace_back();
        }
    }
    return identities;
}

std::vector<std::string> WrittenSince(const std::vector<std::string>& paths, const FileIdentities& before) {
    const FileIdentities after = IdentitiesOf(paths);
    std::vector<std::string> written;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (after[i] && after[i] != before[i]) written.push_back(paths[i]);
    }
    return written;
}

// The conversion of the open `file` to `output`, its pages checked for
// damage by up to `checkWorkers` threads beside it; 0, 1, or
// kExitPagesLeftOut when the output lacks some of its pages. `record`
// gets what it wrote.
int ConvertOpened(OpenedFile& file, const std::string& input, const std::string& output, const Options& options,
                  const RunInputs& inputs, unsigned checkWorkers, InputRecord& record) {
    const bool toPdf = options.convertOutput == ConvertOutput::kPdf;
    if (file.kind() == kKindTiff && !toPdf && options.rotation == 0) return Fail(input, "is a TIFF file already");
    FaxDocument& doc = file.document();
    record.pages = doc.pageCount;
    if (options.split && !toPdf && !CanSplitPages(file.kind())) {
        Note(input, "--split does not apply: " + std::string(FaxFileKindName(file.kind())) +
                        " files cannot be split into pages; it is converted to one file");
    }
    const std::vector<std::string> paths = OutputPathsOf(output, doc, file.kind(), options);
    const std::string onto = OutputOntoAnInput(input, output, paths, file.kind(), inputs);
    if (!onto.empty()) return Fail(input, onto);
    std::optional<DamageCheck> damage;
    if (options.checkDamage) damage.emplace(file, input, options, checkWorkers);
    const FileIdentities before = IdentitiesOf(paths);
    doc.SetPageWorkers(PageWorkers(checkWorkers + 1));
    const int result = toPdf ? doc.ConvertToPdf(output, file.kind(), PdfOptionsOf(options))
                             : doc.ConvertToTiff(output, file.kind(), options.rotation);
    record.outputs = WrittenSince(paths, before);
    record.pagesWritten = doc.LastConversion().pagesWritten;
    if (result == kConvertNoPage) NoteLeftOutPages(input, doc);
    if (result != 0) return Fail(input, ConvertReason(result, file.kind()));
    file.NoteWalkProblem();
    if (damage) {
        damage->Report();
        record.damagedLines = damage->DamagedLines();
    }
    // The output holds the pages that were left; say which are missing.
    return NoteLeftOutPages(input, doc);
}

int ConvertOne(const std::string& input, const std::string& output, const Options& options, const RunInputs& inputs,
               unsigned checkWorkers, InputRecord& record) {
    OpenedFile file(input, options);
    record.kind = file.kind();
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(input, problem);
    return ConvertOpened(file, input, output, options, inputs, checkWorkers, record);
}

int ConvertOne(const std::string& input, const std::string& output, const Options& options) {
    InputRecord ignored;
    return ConvertOne(input, output, options, RunInputs(options.files), DamageCheck::SpareWorkers(options), ignored);
}

InputStatus StatusOf(int exitStatus) {
    if (exitStatus == 0) return InputStatus::kOk;
    return exitStatus == kExitPagesLeftOut ? InputStatus::kIncomplete : InputStatus::kFailed;
}

// Whether each of `outputs` (there must be some) is a file changed after
// `input` was: a conversion from it that a rerun need not make again.
bool NewerThanInput(const std::string& input, const std::vector<std::string>& outputs) {
    struct stat source {};
    if (outputs.empty() || stat(input.c_str(), &source) != 0) return false;
    for (const std::string& output : outputs) {
        struct stat made {};
        if (stat(output.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return false;
        const bool newer = made.st_mtim.tv_sec != source.st_mtim.tv_sec ? made.st_mtim.tv_sec > source.st_mtim.tv_sec
                                                                        : made.st_mtim.tv_nsec > source.st_mtim.tv_nsec;
        if (!newer) return false;
    }
    return true;
}

// A convert run into a folder: the files' outputs, the workers that share
// them, and the report of each file as it finishes.
class FolderRun {
public:
    FolderRun(const Options& options, const RunInputs& inputs, unsigned checkWorkers, BatchReport& report)
        : options_(options), outputs_(options.output, options.files,
                                      options.convertOutput == ConvertOutput::kPdf ? ".pdf" : ".tif", options.treeRoot),
          inputs_(inputs), checkWorkers_(checkWorkers), report_(report) {}

    // Converts file `index`; its status as ConvertOne's, 0 when skipped.
    int Convert(size_t index) {
        const std::string& input = options_.files[index];
        InputRecord record;
        int status = 0;
        {
            const MessageCapture capture;
            status = ConvertOrSkip(input, index, record);
            record.message = capture.text();
        }
        if (record.status != InputStatus::kSkipped) record.status = StatusOf(status);
        if (report_.IsOpen()) report_.Add(input, record);
        return status;
    }

private:
    int ConvertOrSkip(const std::string& input, size_t index, InputRecord& record) {
        std::string output;
        const std::string unnamed = outputs_.OutputOf(index, output);
        if (!unnamed.empty()) return Fail(input, unnamed);
        // Unsplit, the output's name alone says whether it was made.
        if (options_.skipExisting && !options_.split && NewerThanInput(input, {output})) {
            record.kind = ClassifyFile(input);
            record.status = InputStatus::kSkipped;
            return 0;
        }
        if (!options_.treeRoot.empty()) {
            const std::string folder = outputs_.MakeFolderOf(output);
            if (!folder.empty()) return Fail(input, folder);
        }
        OpenedFile file(input, options_);
        record.kind = file.kind();
        const std::string problem = file.Open();
        if (!problem.empty()) return Fail(input, problem);
        if (options_.skipExisting && options_.split &&
            NewerThanInput(input, OutputPathsOf(output, file.document(), file.kind(), options_))) {
            record.pages = file.document().pageCount;
            record.status = InputStatus::kSkipped;
            return 0;
        }
        return ConvertOpened(file, input, output, options_, inputs_, checkWorkers_, record);
    }

    const Options& options_;
    const FolderOutputs outputs_;
    const RunInputs& inputs_;
    unsigned checkWorkers_;
    BatchReport& report_;
};

// Shows "converted N of TOTAL" on a terminal.
void ShowProgress(size_t finished, size_t total) {
    std::lock_guard<std::mutex> lock(StderrLock());
    std::cerr << "\rconverted " << finished << " of " << total << (finished == total ? "\n" : "") << std::flush;
}

// Converts every file into `folder` by --jobs workers (every core by
// default); 0 when all succeeded or were skipped, 1 when a file failed or
// the report could not be written, else kExitPagesLeftOut when an output
// lacks pages.
int ConvertIntoFolder(const Options& options) {
    std::error_code error;
    if (!fs::is_directory(options.output, error)) return Fail(options.output, "is not a folder");
    if (!options.treeRoot.empty() && !fs::is_directory(options.treeRoot, error)) {
        return Fail(options.treeRoot, "is not a folder (--tree)");
    }
    RunInputs inputs(options.files);
    BatchReport report;
    if (!options.report.empty()) {
        const std::string input = inputs.InputAt(options.report);
        if (!input.empty()) return Fail(options.report, "is " + input + ", a file of this run; nothing is written");
        const std::string why = report.Open(options.report);
        if (!why.empty()) return Fail(options.report, why);
        inputs.Add(options.report);
    }
    const size_t total = options.files.size();
    const unsigned jobs = JobsOf(options);
    const auto workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, total)));
    // Jobs the files leave idle go to checking each file's pages.
    const unsigned checkWorkers = std::max(1u, jobs / workers) - 1;
    FolderRun run(options, inputs, checkWorkers, report);
    const bool progress = isatty(STDERR_FILENO) != 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<int> failures{0};
    std::atomic<int> incomplete{0};
    auto work = [&] {
        for (size_t i = next++; i < total; i = next++) {
            const int status = run.Convert(i);
            if (status == kExitPagesLeftOut) {
                ++incomplete;
            } else {
                failures += status;
            }
            const size_t finished = ++done;
            if (progress) ShowProgress(finished, total);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    const std::string unwritten = report.Close();
    if (!unwritten.empty()) failures += Fail(options.report, unwritten);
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
    if (options.checkDamage) damage.emplace(file, input, options, DamageCheck::SpareWorkers(options));
    file.document().SetPageWorkers(PageWorkers(DamageCheck::SpareWorkers(options) + 1));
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
    const int status = options.merge ? MergeInto(whole, options) : ConvertOne(options.files[0], whole, options);
    if (status == 1) return status;
    const std::string why = CopyToStandardOutput(whole);
    return why.empty() ? status : Fail(kStandardOutputName, why);
}

}  // namespace

int RunConvert(const Options& options) {
    if (options.toStandardOutput) return ConvertToStandardOutput(options);
    if (options.merge) return MergeInto(options.output, options);
    if (options.intoFolder) return ConvertIntoFolder(options);
    return ConvertOne(options.files[0], options.output, options);
}

}  // namespace quillon::cli
