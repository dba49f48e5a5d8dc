/*
 * Collects page images into PDF files, either one for all pages or one per page, and lets several
 * documents share a single output. AddPage opens a file when one is needed, and Open first ends
 * the file before it. EndFile settles whether that file is committed or dropped. A failure leaves
 * ok_ false from then on, so the final result is known only after Finish has closed the last file.
 */
#include "document/PdfOutput.h"

#include "container/TiffOutput.h"
#include "document/FaxDocument.h"

namespace quillon {

PdfOutput::PdfOutput(std::string path, PdfOptions options) : path_(std::move(path)), options_(options) {}

PdfOutput::~PdfOutput() {
    // An output not finished is abandoned: it never takes its name.
    if (writer_) writer_->Abandon();
}

std::string PdfOutput::SplitPagePath(const std::string& path, int index) {
    std::string name = TiffOutput::SplitPagePath(path, index);
    // Relies on the TIFF name ending in a four-character extension: "fax001.tif" gives
    // "fax001.pdf".
    return name.substr(0, name.size() - 4) + ".pdf";
}

bool PdfOutput::Open(const std::string& path) {
    EndFile();
    writer_ = std::make_unique<PdfWriter>();
    files_.push_back(path);
    writer_->SetInfo(info_);
    if (clock_) writer_->SetClock(clock_);
    // The failed writer stays in place, so in a single-file output it refuses later pages and
    // Create is not tried again.
    if (!writer_->Create(path)) {
        ok_ = false;
        return false;
    }
    return true;
}

// A file that got no page is dropped instead of replacing anything.
void PdfOutput::EndFile() {
    if (!writer_) return;
    const int pages = writer_->pagesWritten();
    if (pages == 0) {
        // Having no pages is not itself a failure, which lets PdfMerge::Finish report
        // kConvertNoPage.
        if (!writer_->ok()) ok_ = false;
        writer_->Abandon();
    } else if (writer_->Close()) {
        pagesWritten_ += pages;
    } else {
        ok_ = false;
    }
    writer_.reset();
}

bool PdfOutput::AddPage(const PdfImage& image) {
    if (options_.split) {
        if (!Open(SplitPagePath(path_, pagesAdded_))) return false;
    } else if (!writer_ && !Open(path_)) {
        return false;
    }
    ++pagesAdded_;
    if (!writer_->AddPage(image)) {
        ok_ = false;
        return false;
    }
    return true;
}

void PdfOutput::Finish() { EndFile(); }

namespace {

// A merge makes one file whatever --split says.
PdfOptions Unsplit(PdfOptions options) {
    options.split = false;
    return options;
}

}  // namespace

PdfMerge::PdfMerge(std::string outputPath, PdfOptions options)
    : path_(outputPath), output_(std::move(outputPath), Unsplit(options)) {}

PdfMerge::~PdfMerge() = default;

int PdfMerge::AddDocument(FaxDocument& document, FaxFileKind kind) {
    if (finished_) return kConvertCannotWrite;
    if (document.IsSourceFile(path_, kind)) return kConvertOntoSource;
    return document.WritePdfPages(output_, kind);
}

int PdfMerge::Finish() {
    if (finished_) return kConvertCannotWrite;
    finished_ = true;
    output_.Finish();
    // Tested before the page count: a failed close also leaves the count at zero.
    if (!output_.ok()) return kConvertCannotWrite;
    return output_.pagesWritten() > 0 ? 0 : kConvertNoPage;
}

}  // namespace quillon
