// quillon-cli render and decode: pages as image files.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/Commands.h"
#include "cli/DamageNotes.h"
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
        NoteDamage(path, i, doc.page.damage);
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
    NoteDamage(path, options.page - 1, doc.page.damage);
    return 0;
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
    NoteDamage(path, 0, page.damage);
    return 0;
}

}  // namespace quillon::cli
