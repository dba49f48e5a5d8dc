// One fax file opened for a command: a document of its own, with its own
// scratch folder, so that the workers of a parallel run share nothing.
#pragma once

#include <string>

#include "cli/Messages.h"
#include "cli/Options.h"
#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "document/Reasons.h"
#include "platform/RunProgram.h"

namespace quillon::cli {

// A document of its own, with its own scratch folder, open on one file.
// For the FILE "-" it opens the copy of standard input, and messages still
// call it "-".
class OpenedFile {
public:
    OpenedFile(const std::string& path, const Options& options) : path_(path), source_(ReadablePath(path, options)) {
        document_.SetScratchFolder(scratch_);
        document_.SetDetectionSettings(options.detection);
        document_.SetProgramRunner(platform::RunProgram);
        kind_ = ClassifyFile(source_);
    }

    // An empty string, or why the file gives no page.
    std::string Open() {
        if (!scratch_.ok()) return "no private scratch folder could be made";
        std::string refused = WhyNotOpenable(source_, kind_);
        if (!refused.empty()) return refused;
        return WhyNoPage(document_, kind_, document_.Open(source_, kind_));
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
    std::string source_;  // the file read: path_, or the copy of standard input
    ScratchFolder scratch_;
    FaxDocument document_;
    FaxFileKind kind_ = kKindRaw;
};

}  // namespace quillon::cli
