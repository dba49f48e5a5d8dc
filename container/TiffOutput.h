// Where a conversion's pages go: one multi-page TIFF file, or with split
// pages one file per page named after the output path. Each file takes
// its name only when it is complete (see OutputFile); an output that gets
// no page is not made at all, so an older file of that name stays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "container/TiffWriter.h"

namespace quillon {

class TiffOutput {
public:
    TiffOutput(std::string path, bool splitPages);
    ~TiffOutput();
    TiffOutput(const TiffOutput&) = delete;
    TiffOutput& operator=(const TiffOutput&) = delete;

    // The writer for page `index`, its file created and its header and
    // fixed entries written; nullptr when that file cannot be created.
    // Pages come in order.
    TiffWriter* BeginPage(int index);
    // Ends the last file.
    void Finish();
    // Every file that got a page was created, written in full and given
    // its name.
    bool ok() const { return ok_; }
    // The pages written to files that took their names.
    int pagesWritten() const { return pagesWritten_; }
    const std::vector<std::string>& files() const { return files_; }

    // The file of page `index` (0-based) with split pages: the output's
    // extension replaced by the page number in three digits ("fax001.tif"
    // for page 0 of "fax.tif"); pages from the 1000th on get their number
    // in full ("fax1000.tif"), so no name repeats.
    static std::string SplitPagePath(const std::string& path, int index);

private:
    bool Open(const std::string& path);
    void EndFile();

    std::string path_;
    bool split_;
    bool ok_ = true;
    int pagesWritten_ = 0;
    std::unique_ptr<TiffWriter> writer_;
    std::vector<std::string> files_;
};

}  // namespace quillon
