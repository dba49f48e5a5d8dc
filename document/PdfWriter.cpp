#include "document/PdfWriter.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillon {

namespace {

// The time a document is made: SOURCE_DATE_EPOCH when it holds a count of
// seconds (the reproducible-builds convention, so that the same input
// gives the same bytes), else the clock's.
std::time_t MadeAt() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed == nullptr || *fixed == '\0' || std::strlen(fixed) > 12) return std::time(nullptr);
    std::time_t seconds = 0;
    for (const char* c = fixed; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::time(nullptr);
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds;
}

std::tm UtcNow() {
    const std::time_t now = MadeAt();
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc;
}

// Points with two decimals: enough for the 0.5 pt a viewer can tell, and
// no exponent form, which PDF numbers do not have.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

std::string PdfWriter::LiteralString(const std::string& text) {
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

std::string PdfWriter::DateString(const std::tm& utc) {
    char text[96];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool PdfWriter::Create(const std::string& path) {
    offsets_.clear();
    pages_.clear();
    pending_.clear();
    written_ = 0;
    ok_ = file_.Create(path);
    if (!ok_) return false;
    // The comment's bytes above 127 tell transfer programs the file is binary.
    Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Objects 1 and 2 are the catalog and page tree, written last, when
    // the kids are known; the pages refer to 2 meanwhile.
    offsets_.assign(2, 0);
    return ok_;
}

// Text gathers in memory and goes out with the next image data or at the
// end, so that a page costs two writes, not one per dictionary.
void PdfWriter::Put(const std::string& text) { pending_ += text; }

void PdfWriter::FlushPending() {
    if (pending_.empty()) return;
    const std::string text = std::move(pending_);
    pending_.clear();
    WriteOut(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void PdfWriter::PutBytes(const uint8_t* bytes, size_t count) {
    FlushPending();
    WriteOut(bytes, count);
}

void PdfWriter::WriteOut(const uint8_t* bytes, size_t count) {
    if (!ok_ || count == 0) return;
    if (file_.Write(bytes, count) != count) {
        ok_ = false;
        return;
    }
    written_ += static_cast<int64_t>(count);
}

// A new object number, its offset the bytes written so far.
int PdfWriter::BeginObject() {
    offsets_.push_back(Position());
    const int number = static_cast<int>(offsets_.size());
    Put(std::to_string(number) + " 0 obj\n");
    return number;
}

void PdfWriter::EndObject() { Put("endobj\n"); }

std::string PdfWriter::ImageDictionary(const PdfImage& image) const {
    std::string d = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                    std::to_string(image.height) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Length " +
                    std::to_string(image.data.size());
    if (image.filter == PdfImageFilter::kRunLength) {
        // DeviceGray's 0 is black; rows whose 1 bits are white need no
        // Decode, the others swap.
        d += " /Filter /RunLengthDecode";
        if (image.blackIsOne) d += " /Decode [1 0]";
    } else {
        d += " /Filter /CCITTFaxDecode /DecodeParms << /K " + std::to_string(image.k) + " /Columns " +
             std::to_string(image.width) + " /Rows " + std::to_string(image.height);
        if (image.blackIsOne) d += " /BlackIs1 true";
        if (image.encodedByteAlign) d += " /EncodedByteAlign true";
        d += " >>";
    }
    return d + " >>\n";
}

bool PdfWriter::AddPage(const PdfImage& image) {
    if (!ok_ || !file_.IsOpen() || image.width <= 0 || image.height <= 0) return false;
    const std::string w = Number(image.widthPoints);
    const std::string h = Number(image.heightPoints);
    // Page, content and image take the next three numbers, in that order.
    const int pageNumber = static_cast<int>(offsets_.size()) + 1;
    BeginObject();
    Put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 " +
        std::to_string(pageNumber + 2) + " 0 R >> >> /Contents " + std::to_string(pageNumber + 1) + " 0 R >>\n");
    EndObject();
    // The end of line before "endstream" is not the stream's: /Length
    // counts the drawing alone.
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    BeginObject();
    Put("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\n");
    EndObject();
    BeginObject();
    Put(ImageDictionary(image));
    Put("stream\n");
    PutBytes(image.data.data(), image.data.size());
    Put("\nendstream\n");
    EndObject();
    if (ok_) pages_.push_back(pageNumber);
    return ok_;
}

bool PdfWriter::Close() {
    if (!file_.IsOpen()) return false;
    if (!ok_ || pages_.empty()) {
        file_.Abandon();
        return false;
    }
    std::string info = "<< /Producer " + LiteralString(std::string("Quillon ") + kQuillonVersion) + " /CreationDate " +
                       LiteralString(DateString(clock_ ? clock_() : UtcNow()));
    if (!info_.title.empty()) info += " /Title " + LiteralString(info_.title);
    if (!info_.author.empty()) info += " /Author " + LiteralString(info_.author);
    if (!info_.subject.empty()) info += " /Subject " + LiteralString(info_.subject);
    if (!info_.faxDate.empty()) info += " /Keywords " + LiteralString("fax date " + info_.faxDate);
    if (!info_.creator.empty()) info += " /Creator " + LiteralString(info_.creator);
    for (const auto& [name, value] : info_.extra) info += " /" + name + " " + LiteralString(value);
    info += " >>\n";
    const int infoNumber = BeginObject();
    Put(info);
    EndObject();
    offsets_[0] = Position();
    Put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[1] = Position();
    std::string kids;
    for (int number : pages_) kids += (kids.empty() ? "" : " ") + std::to_string(number) + " 0 R";
    Put("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    const int64_t xref = Position();
    // Each entry is exactly 20 bytes: ten digits, five, the kind, and an
    // end of line of two characters.
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (int64_t offset : offsets_) {
        std::snprintf(entry, sizeof entry, "%010" PRId64 " 00000 n \n", offset);
        table += entry;
    }
    Put(table);
    // The ID should differ between files; the offsets and page count
    // with the date are enough for that here.
    char id[40];
    std::snprintf(id, sizeof id, "%016" PRIx64 "%016" PRIx64, static_cast<uint64_t>(xref),
                  static_cast<uint64_t>(clock_ ? 0 : MadeAt()) ^ (static_cast<uint64_t>(pages_.size()) << 32));
    Put("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R /Info " +
        std::to_string(infoNumber) + " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + std::to_string(xref) +
        "\n%%EOF\n");
    FlushPending();
    if (!ok_) {
        file_.Abandon();
        return false;
    }
    ok_ = file_.Commit();
    return ok_;
}

}  // namespace quillon
