/*
 * Turns a page into a PBM or PNG file, or sends that file's bytes to standard output by way of a
 * scratch folder.
 */
#include "cli/Images.h"

#include "cli/ImageWriters.h"
#include "cli/Streams.h"
#include "container/ScratchFolder.h"
#include "document/Reasons.h"

namespace quillon::cli {

bool WriteImage(const BilevelPage& page, const std::string& path, ImageKind kind) {
    return kind == ImageKind::kPng ? WritePng(page, path) : WritePbm(page, path);
}

std::string WriteImageOutput(const BilevelPage& page, const std::string& output, ImageKind kind) {
    if (output != kStandardStream) return WriteImage(page, output, kind) ? "" : CannotBeWritten();
    const ScratchFolder scratch;
    if (!scratch.ok()) return "cannot be written: no private scratch folder could be made";
    const std::string whole = scratch.File(kind == ImageKind::kPng ? "page.png" : "page.pbm");
    // Nothing has gone to standard output yet, so a failed write leaves it empty rather than cut
    // short in the middle of an image.
    if (!WriteImage(page, whole, kind)) return CannotBeWritten();
    return CopyToStandardOutput(whole);
}

std::string OutputDisplayName(const std::string& output) {
    return output == kStandardStream ? kStandardOutputName : output;
}

}  // namespace quillon::cli
