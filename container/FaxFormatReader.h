// The base every file-family reader derives from: the open file, the
// table of page positions, and the coded data of the page in hand.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codec/CancelFlag.h"
#include "codec/Limits.h"
#include "container/FileHandle.h"
#include "container/LimitTexts.h"

namespace quillon {

// Up to kMaxPagesWalked page positions (file offsets, or whatever a
// family keeps) with a 16-bit count.
class PageTable {
public:
    static constexpr int kCapacity = kMaxPagesWalked;

    // 0, or -1 when the table is full: nothing is added then, and the
    // table remembers that the file had more pages than it holds.
    int Add(uint32_t position);
    // 0 for an index at or past the count.
    uint32_t Entry(int index) const;
    uint16_t count() const { return count_; }
    bool full() const { return count_ >= kCapacity; }
    bool overflowed() const { return overflowed_; }
    // For families that keep their pages elsewhere and only count here.
    void MarkOverflowed() { overflowed_ = true; }
    void Clear() {
        count_ = 0;
        overflowed_ = false;
    }

private:
    std::array<uint32_t, kCapacity> entries_{};
    uint16_t count_ = 0;
    bool overflowed_ = false;
};

class FaxFormatReader {
public:
    virtual ~FaxFormatReader() = default;

    // Closes the previous file and opens `path` for reading as bytes;
    // fileSize is taken from it.
    void OpenFile(const std::string& path);
    bool IsOpen() const { return file.IsOpen(); }
    void CloseFile() { file.Close(); }

    // Reads `length` bytes at `offset` into `data`, replacing what it held,
    // after checking that they lie inside the file. false when they do not
    // or cannot be read; `data` is then empty.
    bool ReadData(uint32_t offset, uint32_t length);

    // Why page `index` gave no page, where the file itself says so (a whole
    // page of a kind that is no fax page, as opposed to damaged data);
    // empty otherwise. Notes last as long as the open file, so that after a
    // conversion, which loads every page afresh, the pages it left out can
    // be named. At most one short note for each of the first 1024 pages;
    // an empty `why` forgets the page's note (it has since loaded).
    void NotePageProblem(int index, std::string why);
    std::string PageProblem(int index) const;
    // Notes why page `index`, of the size its file gives, is past the page
    // limits, when it is (see PageSizeProblem).
    void NotePageSizeProblem(int index, int64_t width, int64_t height);
    // Why the file's pages were not all listed (its walk met the page
    // limit); empty otherwise.
    std::string WalkProblem() const { return pageTable.overflowed() ? PageCountProblem() : std::string(); }

    FileHandle file;
    PageTable pageTable;
    uint32_t fileSize = 0;
    uint32_t dataLength = 0;
    std::vector<uint8_t> data;
    // Raised by another thread to end a page's decoding early; looked at
    // between strips and by the decoders between rows (CancelFlag.h).
    const CancelFlag* cancel = nullptr;
    bool Cancelled() const { return IsCancelled(cancel); }

private:
    std::map<int, std::string> pageProblems_;
};

}  // namespace quillon
