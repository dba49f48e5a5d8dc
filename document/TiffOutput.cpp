/*
 * Hands out one TiffWriter at a time: BeginPage opens a file per page when splitting, else one
 * shared file on first use, and Finish closes the last. A failure in any file stays in ok_.
 */
#include "document/TiffOutput.h"

#include <cstdio>

namespace quillon {

TiffOutput::TiffOutput(std::string path, bool splitPages) : path_(std::move(path)), split_(splitPages) {}

TiffOutput::~TiffOutput() { Finish(); }

std::string TiffOutput::SplitPagePath(const std::string& path, int index) {
    // Only the file name's extension goes; a dot in a folder name stays.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index + 1);
    return stem + number + ".tif";
}

bool TiffOutput::Open(const std::string& path) {
    if (writer_) {
        if (!writer_->ok()) ok_ = false;
        writer_->Close();
    }
    writer_ = std::make_unique<TiffWriter>();
    // Listed before creation, so files() also names a path that could not be created.
    files_.push_back(path);
    if (!writer_->Create(path, kByteOrderIntel)) {
        ok_ = false;
        return false;
    }
    writer_->WriteHeader();
    writer_->SetFixedEntries();
    return true;
}

TiffWriter* TiffOutput::BeginPage(int index) {
    if (split_) {
        if (!Open(SplitPagePath(path_, index))) return nullptr;
    } else if (!writer_ && !Open(path_)) {
        return nullptr;
    }
    // A single-file writer stays set after a failed Create, so later pages reach this test instead
    // of trying the path again.
    return writer_->IsOpen() ? writer_.get() : nullptr;
}

void TiffOutput::Finish() {
    if (!split_ && !writer_ && !path_.empty()) Open(path_);
    if (writer_) {
        if (!writer_->ok()) ok_ = false;
        writer_->Close();
        writer_.reset();
    }
    // With no path and no writer left, the destructor's Finish cannot create the single file again
    // over the finished pages.
    path_.clear();
}

}  // namespace quillon
