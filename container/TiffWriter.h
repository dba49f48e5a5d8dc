// Writes multi-page TIFF files page by page, without knowing the page count
// in advance. Every directory takes the room of the same twenty entries in
// the same order; an entry that does not fit the page (T4Options on a page
// that is not Group 3, T6Options on one that is not Group 4, a resolution
// of 0) is left out, and the room it leaves after the directory's link
// stays zero. Every page is stamped with the program's name and the time
// of writing.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "container/OutputFile.h"

namespace quillon {

inline constexpr uint16_t kByteOrderIntel = 0x4949;      // "II"
inline constexpr uint16_t kByteOrderMotorola = 0x4D4D;   // "MM" (never written, but a source may have it)
inline constexpr uint16_t kByteOrderFaxwizard = 0x4646;  // "FF"

inline constexpr size_t kTiffEntryCount = 20;
// Count, twenty 12-byte entries and the link to the next directory.
inline constexpr uint32_t kTiffDirectoryBytes = 2 + 12 * kTiffEntryCount + 4;
// The two resolution rationals, the Software and the DateTime text that
// follow a page's data.
inline constexpr uint32_t kTiffPageTrailerBytes = 8 + 8 + 22 + 20;

struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // a SHORT sits in the low half; two SHORTs low half, then high half
};

// Usage, for each output file: Create, WriteHeader, SetFixedEntries; per
// page the Set* calls for what the page has, AppendPage or AppendPageStrips,
// then WriteDirectory with the offset it returned; Close. Entries carry over
// from page to page: what a page does not set keeps the previous value.
//
// Once a step fails (the file cannot be created, a write is short, a page
// would push an offset past 4 GiB, the calls come out of order) ok() turns
// false and every later file step does nothing. The file is written under
// a temporary name and takes its own name at Close only when every step
// succeeded (see OutputFile): a failed file, or a writer destroyed before
// Close, leaves that name as it was.
class TiffWriter {
public:
    TiffWriter();
    ~TiffWriter();
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;

    // Starts the file for `path` (written aside until Close) and a new
    // directory layout. false when the file cannot be created.
    bool Create(const std::string& path, uint16_t byteOrderMark);
    bool IsOpen() const { return file_.IsOpen(); }
    // Created, and every write so far complete.
    bool ok() const { return ok_; }

    void WriteHeader();
    void SetFixedEntries();

    // Compression and T4/T6 options from a PageCoding, and the photometric
    // interpretation (low byte).
    void SetCoding(int coding, int photometric);
    // 0 (min-is-white) or 1 (min-is-black); anything else is written as 0.
    void SetPhotometric(uint16_t photometric);
    // Compression and options as a copied TIFF file states them.
    void SetSourceCompression(uint16_t compression, uint32_t t4Options, uint32_t t6Options);
    void SetFillOrder(uint16_t fillOrder);
    void SetOrientation(uint16_t orientation);
    void SetSize(uint32_t width, uint32_t height);
    // The strip table of the next page written by AppendPageStrips; the byte
    // counts are copied.
    void SetStrips(uint16_t count, uint32_t rowsPerStrip, const uint32_t* byteCounts);
    void SetPageNumber(uint16_t index, uint16_t count);

    // Append a page's data (one strip, or the strips of SetStrips) and what
    // its directory points at; return the offset for WriteDirectory, or 0
    // when nothing was written.
    uint32_t AppendPage(const uint8_t* data, uint32_t length, uint32_t xResolution, uint32_t yResolution,
                        uint16_t unit);
    uint32_t AppendPageStrips(const uint8_t* data, uint32_t length, uint32_t xResolution, uint32_t yResolution,
                              uint16_t unit);
    // Writes the directory of the page just appended; offset 0 does nothing.
    void WriteDirectory(uint32_t offset);
    // Ends the file: it takes its name when every step succeeded. true
    // then; false (and ok() false) when it did not, or there was no file.
    bool Close();
    // Ends the file without giving it its name.
    void Abandon();
    // Pages whose directories were written to the file in hand.
    uint32_t pagesWritten() const { return pagesWritten_; }

    // The clock that stamps DateTime; local time by default, an empty
    // function restores that.
    void SetClock(std::function<std::tm()> clock);

private:
    // Where the writer is in a file's sequence of steps.
    enum class Phase {
        kNoFile,
        kCreated,           // nothing written yet
        kEndsWithLink,      // the last directory (or the header) is complete, its link 0 for the next page to patch
        kDirectoryPending,  // a page is appended, its directory not yet written
    };

    // Offsets of one appended page's pieces, all within 32 bits.
    struct PageLayout {
        uint32_t dataOffset;
        uint32_t stripTables;  // the offsets, then the byte counts array (several strips only)
        uint32_t trailer;      // the two resolution rationals, then Software and DateTime
        uint32_t directory;
    };

    void ResetEntries();
    void ClearStrips();
    void Fail();
    bool Write(const void* bytes, size_t count);
    bool WriteAt(uint32_t offset, const void* bytes, size_t count);
    bool PageCanBeAppended(const uint8_t* data, uint32_t length);
    bool PlanPage(uint32_t length, uint32_t stripTableBytes, PageLayout& layout);
    bool BuildPageTail(const PageLayout& layout, uint32_t xResolution, uint32_t yResolution, bool withStripTables,
                       std::vector<uint8_t>& tail);
    uint32_t AppendLaidOutPage(const uint8_t* data, uint32_t length, const PageLayout& layout,
                               const std::vector<uint8_t>& tail);
    void SetPageTrailerEntries(const PageLayout& layout, uint32_t xResolution, uint32_t yResolution, uint16_t unit);
    bool EntryFits(size_t index) const;
    void SetEntry(size_t index, uint16_t type, uint32_t count, uint32_t value);
    void SetValue(size_t index, uint32_t value) { entries_[index].value = value; }
    uint32_t Value(size_t index) const { return entries_[index].value; }
    std::tm Now() const;

    OutputFile file_;
    bool ok_ = false;
    Phase phase_ = Phase::kNoFile;
    uint16_t byteOrderMark_ = kByteOrderIntel;
    uint32_t pendingDirectory_ = 0;  // offset of the directory WriteDirectory is to write
    uint32_t pagesWritten_ = 0;
    uint32_t lastLink_ = 0;                  // offset of the link the next page patches
    std::array<bool, 2> resolutionKnown_{};  // x, y of the page appended last

    uint16_t stripCount_ = 0;
    uint32_t rowsPerStrip_ = 0;           // 0: the whole page is one strip
    std::vector<uint32_t> stripOffsets_;  // relative to the first strip
    std::vector<uint32_t> stripByteCounts_;
    uint64_t stripBytesTotal_ = 0;

    std::array<TiffEntry, kTiffEntryCount> entries_{};
    std::function<std::tm()> clock_;
};

}  // namespace quillon
