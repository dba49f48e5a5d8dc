// quillon-cli render and decode: pages as image files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/DamageNotes.h"
#include "cli/FolderOutputs.h"
#include "cli/ImageWriters.h"
#include "cli/Images.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "cli/PageWorkers.h"
#include "codec/FaxDecoder.h"
#include "document/OrderedPages.h"
#include "document/Reasons.h"

namespace quillon::cli {

namespace {

// Page `index` (0-based) of `render --all`: the number in three digits
// before the output's extension ("page.pbm" gives "page001.pbm"), in full
// from the 1000th page on, so no name repeats.
std::string RenderedPagePath(const std::string& output, int index) {
    const size_t slash = output.find_last_of('/');
    const size_t dot = output.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? output.substr(0, dot) : output;
    const std::string extension = hasExtension ? output.substr(dot) : std::string();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index + 1);
    return stem + number + extension;
}

// What became of one page: told by the thread that tells the user, in
// page order, whichever thread rendered it.
struct RenderedPage {
    std::string failedName;  // what a failure is told of: the input, or an output that could not be written
    std::string failure;     // empty when the page went out
    PageDamage damage;
    bool rendered = false;  // false: no thread got to it
};

// Writes page `number` of `path` to `out`, made square and turned as the
// options ask.
RenderedPage RenderPage(const BilevelPage& page, int number, const std::string& path, const std::string& out,
                        const Options& options) {
    const ImageShape shape{options.squareAspect, options.rotation};
    BilevelPage shaped;
    if (shape.changes()) {
        const std::string problem = ShapePage(page, shape, shaped);
        if (!problem.empty()) return {path, "page " + std::to_string(number) + " is " + problem, {}, true};
    }
    const std::string why = WriteImageOutput(shape.changes() ? shaped : page, out, options.imageKind);
    if (!why.empty()) return {OutputDisplayName(out), why, {}, true};
    return {{}, {}, page.damage, true};
}

// Reports a failure, or names the lines the page's decoding dropped; 0,
// or 1 once the failure is reported.
int TellRendered(const RenderedPage& rendered, const std::string& path, int number) {
    if (!rendered.failure.empty()) return Fail(rendered.failedName, rendered.failure);
    NoteDamage(path, number - 1, rendered.damage);
    return 0;
}

int WriteShapedImage(const BilevelPage& page, int number, const std::string& path, const std::string& out,
                     const Options& options) {
    return TellRendered(RenderPage(page, number, path, out, options), path, number);
}

// One open copy of the file whose pages are rendered, and the page its
// document holds (opening it loads the first).
class PageSource {
public:
    explicit PageSource(OpenedFile& file) : file_(file) {}

    // Page `index` decoded and written to its own file.
    RenderedPage Render(int index, const std::string& path, const std::string& output, const Options& options) {
        FaxDocument& doc = file_.document();
        if (index != held_) doc.LoadPage(file_.kind(), index);
        held_ = index;
        if (!doc.HasImage()) {
            const std::string why = file_.PageProblem(index);
            return {path, why.empty() ? "page " + std::to_string(index + 1) + " cannot be decoded" : why, {}, true};
        }
        return RenderPage(doc.page, index + 1, path, RenderedPagePath(output, index), options);
    }

private:
    OpenedFile& file_;
    int held_ = 0;
};

// A rendering thread's own copy of the file, opened by the thread on its
// first page so that the openings run side by side. A copy that does not
// open as the file did (the file changed meanwhile) renders nothing: its
// pages are left for the file itself.
class RenderWorker {
public:
    RenderWorker(const std::string& path, const Options& options, const OpenedFile& file, int pages)
        : path_(path), options_(options), kind_(file.kind()), pages_(pages) {}

    // Renders page `index` into `rendered`, if the copy opens.
    void Render(int index, const std::string& output, RenderedPage& rendered) {
        if (!tried_) Open();
        if (source_) rendered = source_->Render(index, path_, output, options_);
    }

private:
    void Open() {
        tried_ = true;
        own_ = std::make_unique<OpenedFile>(path_, options_);
        if (own_->Open().empty() && own_->kind() == kind_ && own_->document().pageCount == pages_) {
            source_ = std::make_unique<PageSource>(*own_);
        }
    }

    const std::string& path_;
    const Options& options_;
    FaxFileKind kind_;
    int pages_;
    bool tried_ = false;
    std::unique_ptr<OpenedFile> own_;
    std::unique_ptr<PageSource> source_;
};

// Families whose pages a reader of its own decodes straight from the file,
// from a table of where they lie: a second reader of the file gives the
// same pages, so threads may decode them at once. The others decode a
// stream whole, walk the file in order, or unpack pages into a scratch
// file, and render page by page.
bool DecodesPagesApart(FaxFileKind kind) {
    return kind == kKindTiff || kind == kKindFaxwizard || kind == kKindZetafax || kind == kKindDcx || kind == kKindApf;
}

// How many threads render the pages: one when the family's pages decode
// only one by one or the output is standard output.
unsigned RenderThreads(const OpenedFile& file, int pages, const std::string& output) {
    if (!DecodesPagesApart(file.kind()) || output == "-") return 1;
    return PageMakersFor(PageWorkers(std::thread::hardware_concurrency()), pages);
}

// Every page, each into its own file; a page that cannot be decoded or
// written is reported and the others still go out. The pages are decoded
// and written by several threads where the family allows, and reported in
// page order all the same.
int RenderEveryPage(OpenedFile& file, const std::string& path, const std::string& output, const Options& options) {
    FaxDocument& doc = file.document();
    const int pages = std::max<int>(doc.pageCount, doc.HasImage() ? 1 : 0);
    if (pages == 0) return Fail(path, "holds no page");
    using Pages = OrderedPages<RenderedPage>;
    PageSource own(file);
    std::vector<Pages::Make> makers;
    std::vector<std::unique_ptr<RenderWorker>> workers;
    const unsigned threads = RenderThreads(file, pages, output);
    for (unsigned w = 0; threads > 1 && w < threads; ++w) {
        workers.push_back(std::make_unique<RenderWorker>(path, options, file, pages));
        makers.emplace_back([worker = workers.back().get(), &output](int i, RenderedPage& rendered) {
            worker->Render(i, output, rendered);
        });
    }
    if (makers.empty()) {
        makers.emplace_back([&](int i, RenderedPage& rendered) { rendered = own.Render(i, path, output, options); });
    }
    int failures = 0;
    Pages::Run(pages, std::move(makers), [&](int i, RenderedPage& rendered) {
        if (!rendered.rendered) rendered = own.Render(i, path, output, options);
        failures += TellRendered(rendered, path, i + 1);
        return true;
    });
    return failures == 0 ? 0 : 1;
}

// Page N of the file `path`, or with --all every page, into `output` (a
// file, or "-" for standard output).
int RenderFile(const std::string& path, const std::string& output, const Options& options) {
    OpenedFile file(path, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(path, problem);
    file.NoteWalkProblem();
    if (options.all) return RenderEveryPage(file, path, output, options);
    FaxDocument& doc = file.document();
    if (options.page > doc.pageCount && !(options.page == 1 && doc.HasImage())) {
        return Fail(path,
                    "has no page " + std::to_string(options.page) + " (it has " + std::to_string(doc.pageCount) + ")");
    }
    if (options.page > 1) doc.LoadPage(file.kind(), options.page - 1);
    if (!doc.HasImage()) {
        const std::string why = file.PageProblem(options.page - 1);
        return Fail(path, why.empty() ? "page " + std::to_string(options.page) + " cannot be decoded" : why);
    }
    return WriteShapedImage(doc.page, options.page, path, output, options);
}

// Every file into the folder -o names, as NAME.pbm (.png), one after the
// other; a file that fails does not stop the others.
int RenderIntoFolder(const Options& options) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.output, error)) return Fail(options.output, "is not a folder");
    const std::vector<std::string> outputs =
        OutputsInFolder(options.output, options.files, options.imageKind == ImageKind::kPng ? ".png" : ".pbm");
    int failures = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::string& input = options.files[i];
        if (outputs[i].empty()) {
            failures += Fail(input, "has the same name as another file to render; render it on its own");
        } else {
            failures += RenderFile(input, outputs[i], options);
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int RunRender(const Options& options) {
    if (options.intoFolder) return RenderIntoFolder(options);
    return RenderFile(options.files[0], options.output, options);
}

int RunDecode(const Options& options) {
    const std::string& path = options.files[0];
    std::ifstream in(ReadablePath(path, options), std::ios::binary);
    if (!in) return Fail(path, "cannot be opened");
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > static_cast<size_t>(INT32_MAX)) return Fail(path, "is too large");
    FaxDecoder decoder;
    BilevelPage page;
    const auto size = static_cast<int32_t>(data.size());
    const auto order = static_cast<uint8_t>(options.bitOrder);
    if (options.coding == kCodingG4) {
        decoder.InitG4(data.data(), size, order, kG4NoOptions, kWhiteIsOne, options.detection.FlagNum);
        decoder.SetNoFlags(options.detection.RawFaxFile);
        decoder.SetDimensions(options.width, options.maxRows);
        decoder.DecodeG4Page(page);
    } else {
        decoder.Init(data.data(), size, order, static_cast<uint8_t>(options.coding), kWhiteIsOne);
        decoder.SetDimensions(options.width, options.maxRows);
        decoder.DecodePage(page);
    }
    if (page.height <= 0) return Fail(path, "holds no decodable rows at that coding and width");
    return WriteShapedImage(page, 1, path, options.output, options);
}

}  // namespace quillon::cli
