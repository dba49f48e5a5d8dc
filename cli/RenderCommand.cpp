// quillon-cli render and decode: pages as image files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/Commands.h"
#include "cli/DamageNotes.h"
#include "cli/FolderOutputs.h"
#include "cli/ImageWriters.h"
#include "cli/Images.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "codec/FaxDecoder.h"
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

// Writes page `number` of `path` to `out`, made square and turned as
// the options ask, and names the lines its decoding dropped; 0, or 1 once
// the failure is reported.
int WriteShapedImage(const BilevelPage& page, int number, const std::string& path, const std::string& out,
                     const Options& options) {
    const ImageShape shape{options.squareAspect, options.rotation};
    BilevelPage shaped;
    if (shape.changes()) {
        const std::string problem = ShapePage(page, shape, shaped);
        if (!problem.empty()) return Fail(path, "page " + std::to_string(number) + " is " + problem);
    }
    const std::string why = WriteImageOutput(shape.changes() ? shaped : page, out, options.imageKind);
    if (!why.empty()) return Fail(OutputDisplayName(out), why);
    NoteDamage(path, number - 1, page.damage);
    return 0;
}

// Every page, each into its own file; a page that cannot be decoded or
// written is reported and the others still go out.
int RenderEveryPage(OpenedFile& file, const std::string& path, const std::string& output, const Options& options) {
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
        failures += WriteShapedImage(doc.page, i + 1, path, RenderedPagePath(output, i), options);
    }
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
