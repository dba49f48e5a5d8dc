// Where a conversion's pages go: one multi-page TIFF file, or with split
// pages one file per page named after the output path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/TiffWriter.h"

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
    // Closes the last file. A single-file output with no page is still
    // created (a header alone).
    void Finish();
    // Every file was created and written in full.
    bool ok() const { return ok_; }
    const std::vector<std::string>& files() const { return files_; }

    // The file of page `index` (0-based) with split pages: the output's
    // extension replaced by the page number in three digits ("fax001.tif"
    // for page 0 of "fax.tif"); pages from the 1000th on get their number
    // in full ("fax1000.tif"), so no name repeats.
    static std::string SplitPagePath(const std::string& path, int index);

private:
    bool Open(const std::string& path);

    std::string path_;
    bool split_;
    bool ok_ = true;
    std::unique_ptr<TiffWriter> writer_;
    std::vector<std::string> files_;
};

}  // namespace quillon
