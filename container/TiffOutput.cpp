#include "container/TiffOutput.h"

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

// A file that got no page would be a header alone, which no reader takes
// for a TIFF file; it is dropped instead of replacing anything.
void TiffOutput::EndFile() {
    if (!writer_) return;
    const uint32_t pages = writer_->pagesWritten();
    if (pages == 0) {
        if (!writer_->ok()) ok_ = false;
        writer_->Abandon();
    } else if (writer_->Close()) {
        pagesWritten_ += static_cast<int>(pages);
    } else {
        ok_ = false;
    }
    writer_.reset();
}

bool TiffOutput::Open(const std::string& path) {
    EndFile();
    writer_ = std::make_unique<TiffWriter>();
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
    return writer_->IsOpen() ? writer_.get() : nullptr;
}

void TiffOutput::Finish() {
    EndFile();
    path_.clear();
}

}  // namespace quillon
