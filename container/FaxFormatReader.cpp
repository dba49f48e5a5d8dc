/*
 * Holds what the file-family readers share: a bounded table of page positions, range-checked reads
 * from the open file, and notes on pages that could not be given. OpenFile sets the fileSize that
 * ReadData checks against, so it has to come first; it leaves the page table and data as they
 * were.
 */
#include "container/FaxFormatReader.h"
#include "container/LimitTexts.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace quillon {

int PageTable::Add(uint32_t position) {
    if (full()) {
        overflowed_ = true;
        return -1;
    }
    entries_[count_++] = position;
    return 0;
}

uint32_t PageTable::Entry(int index) const {
    if (index < 0 || index >= count_) return 0;
    return entries_[static_cast<size_t>(index)];
}

void FaxFormatReader::OpenFile(const std::string& path) {
    file.Close();
    fileSize = 0;
    pageProblems_.clear();
    if (!file.Open(path, "rb")) return;
    const int64_t size = file.Size();
    // Offsets in every family are 32-bit; a larger file is read as far as
    // they reach.
    fileSize = static_cast<uint32_t>(std::clamp<int64_t>(size, 0, std::numeric_limits<uint32_t>::max()));
    file.Seek(0);
}

bool FaxFormatReader::ReadData(uint32_t offset, uint32_t length) {
    data.clear();
    dataLength = 0;
    // Testing the offset first keeps the subtraction from wrapping, and offset + length, which
    // could wrap, is never formed. With fileSize 100 and offset 90, a length of 20 exceeds the 10
    // left and is refused.
    if (!IsOpen() || offset > fileSize || length > fileSize - offset) return false;
    try {
        data.resize(length);
    } catch (const std::bad_alloc&) {
        data.clear();
        return false;
    }
    if (length > 0 && !file.ReadAt(offset, data.data(), length)) {
        data.clear();
        return false;
    }
    // Set only after a full read, so it stays 0 on every failure.
    dataLength = length;
    return true;
}

void FaxFormatReader::NotePageProblem(int index, std::string why) {
    if (index < 0 || index >= PageTable::kCapacity) return;
    if (why.empty()) {
        pageProblems_.erase(index);
        return;
    }
    pageProblems_[index] = std::move(why);
}

void FaxFormatReader::NotePageSizeProblem(int index, int64_t width, int64_t height) {
    std::string why = PageSizeProblem(width, height);
    // An empty reason is not passed on, since NotePageProblem would take it as an order to erase
    // the page's existing note.
    if (!why.empty()) NotePageProblem(index, std::move(why));
}

std::string FaxFormatReader::PageProblem(int index) const {
    const auto it = pageProblems_.find(index);
    return it == pageProblems_.end() ? std::string() : it->second;
}

}  // namespace quillon
