// Where a conversion to PDF goes: one document of all pages, or with
// split pages one document per page, each file taking its name only when
// whole (see OutputFile). Each page is one image over the whole page, the
// page as large as the fax's paper: width / x-resolution by height /
// y-resolution inches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/FaxFileKind.h"
#include "document/PdfWriter.h"

namespace quillon {

class FaxDocument;

struct PdfOptions {
    bool groupFour = false;  // Group 3 pages re-encoded as Group 4 as well, for smaller files
    bool split = false;      // one PDF per page, named as PdfOutput::SplitPagePath gives
    // Every page turned clockwise by 90, 180 or 270 degrees: decoded,
    // turned and coded anew as Group 4 (0: as it is).
    int rotation = 0;
};

class PdfOutput {
public:
    PdfOutput(std::string path, PdfOptions options);
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    const PdfOptions& options() const { return options_; }
    // The document information of the files still to be begun (the first
    // source's fax metadata); the producer and date are added by the writer.
    void SetInfo(const PdfInfo& info) { info_ = info; }
    bool HasInfo() const { return hasInfo_; }
    void MarkInfo() { hasInfo_ = true; }
    // For tests: the time written as CreationDate.
    void SetClock(std::function<std::tm()> clock) { clock_ = std::move(clock); }

    // Adds one page; false when its file could not be created or written
    // (ok() is then false as well).
    bool AddPage(const PdfImage& image);
    // Ends the last file.
    void Finish();
    bool ok() const { return ok_; }
    int pagesWritten() const { return pagesWritten_; }
    int pagesAdded() const { return pagesAdded_; }
    const std::vector<std::string>& files() const { return files_; }

    // The file of page `index` (0-based) with split pages: as
    // TiffOutput::SplitPagePath, ending in ".pdf" ("fax001.pdf").
    static std::string SplitPagePath(const std::string& path, int index);

private:
    bool Open(const std::string& path);
    void EndFile();

    std::string path_;
    PdfOptions options_;
    PdfInfo info_;
    bool hasInfo_ = false;
    std::function<std::tm()> clock_;
    bool ok_ = true;
    int pagesWritten_ = 0;
    int pagesAdded_ = 0;
    std::unique_ptr<PdfWriter> writer_;
    std::vector<std::string> files_;
};

// Several documents' pages, in order, into one PDF.
class PdfMerge {
public:
    PdfMerge(std::string outputPath, PdfOptions options);
    ~PdfMerge();
    PdfMerge(const PdfMerge&) = delete;
    PdfMerge& operator=(const PdfMerge&) = delete;

    // Appends the open document's pages in order; the results of
    // FaxDocument::ConvertToPdf (the document's LastConversion tells which
    // pages went in), kConvertOntoSource when the output is this
    // document's file.
    int AddDocument(FaxDocument& document, FaxFileKind kind);
    // 0, kConvertCannotWrite, or kConvertNoPage when no page was added;
    // the file takes its name only now.
    int Finish();
    // For tests: the time written as CreationDate.
    void SetClock(std::function<std::tm()> clock) { output_.SetClock(std::move(clock)); }

private:
    std::string path_;
    PdfOutput output_;
    bool finished_ = false;
};

}  // namespace quillon
