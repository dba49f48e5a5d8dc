// quillon-cli thumbnail: the first page as a grey PNG for file managers.
// A file manager runs this once per file it shows, so only the first
// page is decoded, and a file that gives none leaves no output behind:
// the manager then marks the file as one it cannot thumbnail.
#include <string>

#include "cli/Commands.h"
#include "cli/ImageWriters.h"
#include "cli/Images.h"
#include "cli/Messages.h"
#include "cli/OpenedFile.h"
#include "cli/Streams.h"
#include "codec/GreyScale.h"
#include "container/ScratchFolder.h"
#include "document/Reasons.h"

namespace quillon::cli {

namespace {

// The PNG to `output`, or through a scratch file to standard output for
// "-"; empty, or why it cannot be written.
std::string WriteThumbnail(const GreyImage& image, const std::string& output) {
    if (output != kStandardStream) return WriteGreyPng(image, output) ? "" : CannotBeWritten();
    const ScratchFolder scratch;
    if (!scratch.ok()) return "cannot be written: no private scratch folder could be made";
    const std::string whole = scratch.File("thumbnail.png");
    if (!WriteGreyPng(image, whole)) return CannotBeWritten();
    return CopyToStandardOutput(whole);
}

}  // namespace

int RunThumbnail(const Options& options) {
    const std::string& path = options.files[0];
    OpenedFile file(path, options);
    const std::string problem = file.Open();
    if (!problem.empty()) return Fail(path, problem);
    const FaxDocument& doc = file.document();
    if (!doc.HasImage()) {
        const std::string why = file.PageProblem(0);
        return Fail(path, why.empty() ? "page 1 cannot be decoded" : why);
    }
    const GreyImage image = GreyThumbnail(doc.page, options.thumbnailSize);
    if (image.empty()) return Fail(path, "page 1 is too large to make a thumbnail of in the memory there is");
    const std::string why = WriteThumbnail(image, options.output);
    return why.empty() ? 0 : Fail(OutputDisplayName(options.output), why);
}

}  // namespace quillon::cli
