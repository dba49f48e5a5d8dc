// The PDF file itself: objects numbered as they are written, each image
// page as three objects (page, content, image), the page tree, the
// document information and catalog, then the cross-reference table with
// the byte offsets counted while writing, and the trailer. One pass, no
// seeking back; the file takes its name only when whole (OutputFile).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "container/OutputFile.h"

namespace quillon {

// How a page image's bytes are coded in the PDF.
enum class PdfImageFilter : uint8_t {
    kCcittFax,   // CCITTFaxDecode with k, blackIsOne, encodedByteAlign
    kRunLength,  // RunLengthDecode (TIFF PackBits rows, end-of-data added)
};

// One page's image, ready for the file.
struct PdfImage {
    int32_t width = 0;
    int32_t height = 0;
    double widthPoints = 0;  // the page's size
    double heightPoints = 0;
    PdfImageFilter filter = PdfImageFilter::kCcittFax;
    int32_t k = -1;           // CCITTFaxDecode K: < 0 Group 4, 0 Group 3 1D, > 0 Group 3 2D
    bool blackIsOne = false;  // CCITTFaxDecode BlackIs1; for run-length rows, 1 bits are black
    bool encodedByteAlign = false;
    std::vector<uint8_t> data;
};

// The document information dictionary's strings; empty ones are left out.
struct PdfInfo {
    std::string title;    // TIFF ImageDescription
    std::string author;   // TIFF Artist
    std::string subject;  // TIFF Make and Model, the machine that made it
    std::string faxDate;  // TIFF DateTime, as written there
    std::string creator;  // TIFF Software, the program that wrote the fax
    // Entries of the document information dictionary beyond the standard
    // ones (the fax tags BadFaxLines and the like), name and text value;
    // names are the writer's own constants, never taken from a file.
    std::vector<std::pair<std::string, std::string>> extra;
};

// The program's version, as the Producer entry gives it; a test holds it
// to the project's version in CMakeLists.txt.
inline constexpr const char* kQuillonVersion = "0.1.0";

class PdfWriter {
public:
    // Creates the temporary file and writes the header; false on failure.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    void SetClock(std::function<std::tm()> clock) { clock_ = std::move(clock); }
    void SetInfo(const PdfInfo& info) { info_ = info; }

    // Writes one page and its image.
    bool AddPage(const PdfImage& image);
    int pagesWritten() const { return static_cast<int>(pages_.size()); }
    // Page tree, information, catalog, cross-reference table and trailer,
    // then the name. false, with no file left, when anything failed.
    bool Close();
    void Abandon() { file_.Abandon(); }
    bool ok() const { return ok_; }

    // A PDF literal string: '(', ')' and '\' escaped, bytes outside
    // printable ASCII as three-digit octal escapes.
    static std::string LiteralString(const std::string& text);
    // "D:YYYYMMDDHHmmSSZ" of a UTC time.
    static std::string DateString(const std::tm& utc);

private:
    int BeginObject();
    void EndObject();
    void Put(const std::string& text);
    void PutBytes(const uint8_t* bytes, size_t count);
    void FlushPending();
    void WriteOut(const uint8_t* bytes, size_t count);
    // The offset the next byte put will have in the file.
    int64_t Position() const { return written_ + static_cast<int64_t>(pending_.size()); }
    std::string ImageDictionary(const PdfImage& image) const;

    OutputFile file_;
    bool ok_ = true;
    int64_t written_ = 0;           // bytes in the file
    std::string pending_;           // put, not yet written
    std::vector<int64_t> offsets_;  // of objects 1.., 0 for one not yet written
    std::vector<int> pages_;        // object numbers of the pages
    PdfInfo info_;
    std::function<std::tm()> clock_;
};

}  // namespace quillon
