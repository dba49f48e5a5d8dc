// The thumbnail list's rules that need no window: where the page goes in
// its cell, the "black wins" reduction that draws it, the item summary and
// the info tip.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/CancelFlag.h"

namespace quillon::folderbar {

// A page's place in a W x H cell: taller pages than the cell fill its
// height less 12 pixels, the others its width less 12; integer arithmetic.
struct PageRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PageRect&) const = default;
};
PageRect FitPageInCell(int cellWidth, int cellHeight, int pageWidth, int pageHeight);

// The page reduced (or enlarged) to width x height, one byte per pixel,
// 1 = black. A destination pixel is black when any page pixel it covers is
// black, so thin fax lines survive the reduction. Black is as the page's
// pixel sense says. A raised `cancel` ends it between rows, with an empty
// result: a huge page takes a while.
std::vector<uint8_t> ReduceBlackWins(const BilevelPage& page, int width, int height,
                                     const CancelFlag* cancel = nullptr);

// The order the folder bar lists names in, as people count: runs of
// digits compare by their value ("2" before "10"), everything else by its
// case-folded character (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters; bytes that are no UTF-8 by themselves). Names equal
// that way ("a01" and "a1", "A" and "a") go by their bytes, so that the
// order is total and the same on every listing.
bool NaturalNameLess(const std::string& a, const std::string& b);

// "%d,%d,%d,%d,%d": page count, bits per pixel, width, height, coding of
// the first page; five zeros for a file without a page.
std::string ItemSummary(int pageCount, const BilevelPage* firstPage);

struct SummaryFields {
    int pageCount = 0, bitsPerPixel = 0, width = 0, height = 0, coding = 0;
};
SummaryFields ParseSummary(const std::string& summary);

// Year, month, day, hour (0-23) and minute of the file's creation, in
// universal time, or nothing when the file is gone.
struct FileTime {
    int year, month, day, hour, minute;
};
// The words before the tip's numbers, in the user's language.
struct InfoTipLabels {
    std::string size = "Size: ";
    std::string pages = "Fax Pages: ";
};
// The tip: file name, "yyyy.MM.dd hh:mm" (12-hour hours), "Size: WxH",
// "Fax Pages: N".
std::string InfoTip(const std::string& fileName, const std::optional<FileTime>& created, const std::string& summary,
                    const InfoTipLabels& labels = {});

// The summaries of the listed files, appended by the worker while the GUI
// thread reads them: readers see an entry only once it is complete.
// Each Clear starts a new generation, and appends of an older generation
// (a worker that had not ended when a new folder was listed) are dropped.
class SummaryList {
public:
    void Append(uint64_t generation, std::string summary);
    std::optional<std::string> At(size_t index) const;
    size_t size() const;
    uint64_t Clear();
    uint64_t generation() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
    uint64_t generation_ = 0;
};

}  // namespace quillon::folderbar
