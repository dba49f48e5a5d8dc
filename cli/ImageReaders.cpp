#include "cli/ImageReaders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "codec/Limits.h"
#include "container/LimitTexts.h"

namespace quillon::cli {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Numbers past this are saturated: no page comes near, and the arithmetic
// on them stays within 64 bits.
constexpr int64_t kLargestHeaderNumber = int64_t{1} << 40;

bool IsPbmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips the rest of a comment line, its newline included.
void SkipComment(std::FILE* f) {
    int c;
    do {
        c = std::getc(f);
    } while (c != EOF && c != '\n' && c != '\r');
}

// The next character that is neither white space nor in a comment; EOF at
// the end.
int NextSignificant(std::FILE* f) {
    for (;;) {
        const int c = std::getc(f);
        if (c == '#') {
            SkipComment(f);
        } else if (!IsPbmSpace(c)) {
            return c;
        }
    }
}

enum class HeaderNumber { kOk, kEnd, kNotANumber };

// A header number and the one character that ends it, which is consumed
// (a comment that ends it is consumed whole), as netpbm reads headers:
// after the height, that one character separates the header from a raw
// raster.
HeaderNumber ReadHeaderNumber(std::FILE* f, int64_t& value) {
    int c = NextSignificant(f);
    if (c == EOF) return HeaderNumber::kEnd;
    if (c < '0' || c > '9') return HeaderNumber::kNotANumber;
    value = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(f)) {
        value = std::min(value * 10 + (c - '0'), kLargestHeaderNumber);
    }
    if (c == '#') SkipComment(f);
    else if (c == EOF) return HeaderNumber::kEnd;
    else if (!IsPbmSpace(c)) return HeaderNumber::kNotANumber;
    return HeaderNumber::kOk;
}

// The bytes from the position to the end of a regular file; -1 when that
// cannot be known (a pipe or a device), where the reads themselves find
// the end.
int64_t BytesLeft(std::FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const long at = std::ftell(f);
    return at < 0 ? -1 : static_cast<int64_t>(st.st_size) - at;
}

std::string Truncated(int64_t width, int64_t height) {
    return "is truncated: it ends before the last of its " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels";
}

std::string ReadRawRows(std::FILE* f, InputImage& image) {
    BilevelPage& page = image.page;
    const size_t rowBytes = (static_cast<size_t>(page.width) + 7) / 8;
    for (int32_t y = 0; y < page.height; ++y) {
        if (std::fread(page.Row(y), 1, rowBytes, f) != rowBytes) return Truncated(page.width, page.height);
    }
    // The bits past the width in each row's last byte mean nothing in a
    // PBM file; the page keeps them clear.
    ClearPagePadding(page);
    return {};
}

std::string ReadPlainRows(std::FILE* f, InputImage& image) {
    BilevelPage& page = image.page;
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.Row(y);
        for (int32_t x = 0; x < page.width; ++x) {
            const int c = NextSignificant(f);
            if (c == EOF) return Truncated(page.width, page.height);
            if (c != '0' && c != '1') {
                return "is damaged: row " + std::to_string(y + 1) + " of its plain PBM pixels holds a character " +
                       "that is neither 0 nor 1";
            }
            if (c == '1') row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return {};
}

}  // namespace

bool AllocatePage(BilevelPage& page, int32_t width, int32_t height) {
    ResetPage(page);
    const int32_t stride = (width + 7) / 8;
    page.pixels = PixelBuffer::Allocate(static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!page.pixels) return false;
    page.width = width;
    page.height = height;
    page.stride = stride;
    page.planes = 1;
    page.bitsPerPixel = 1;
    page.pixelSense = kBlackIsOne;
    return true;
}

std::string ReadPbm(std::FILE* f, InputImage& image) {
    char magic[2] = {};
    if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' || (magic[1] != '1' && magic[1] != '4')) {
        return "is not a PBM image";
    }
    const bool plain = magic[1] == '1';
    int64_t width = 0;
    int64_t height = 0;
    for (int64_t* number : {&width, &height}) {
        const HeaderNumber read = ReadHeaderNumber(f, *number);
        if (read == HeaderNumber::kEnd) return "is truncated: its PBM header ends before the image size";
        if (read == HeaderNumber::kNotANumber) return "is damaged: its PBM header does not state a size";
    }
    if (width == 0 || height == 0)
        return "holds no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    const std::string tooLarge = PageSizeProblem(width, height);
    if (!tooLarge.empty()) return "is " + tooLarge;
    // Every plain pixel takes a character and every raw row its bytes:
    // a file too short for that is refused before its raster is allocated.
    const int64_t needed = plain ? width * height : (width + 7) / 8 * height;
    const int64_t left = BytesLeft(f);
    if (left >= 0 && left < needed) return Truncated(width, height);
    if (!AllocatePage(image.page, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        return "is too large to hold in memory";
    }
    return plain ? ReadPlainRows(f, image) : ReadRawRows(f, image);
}

std::string ReadInputImage(const std::string& path, InputImage& image) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string("cannot be opened (") + std::strerror(errno) + ")";
    struct stat st {};
    if (fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) return "is a folder";
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    std::rewind(file.get());
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof head && std::memcmp(head, kPngSignature, sizeof head) == 0) return ReadPng(file.get(), image);
    if (got >= 2 && head[0] == 'P' && (head[1] == '1' || head[1] == '4')) return ReadPbm(file.get(), image);
    if (got >= 2 && head[0] == 'P' && head[1] >= '2' && head[1] <= '7') {
        return "is a PGM, PPM or PAM image; encode reads PBM and PNG images";
    }
    return got == 0 ? "is empty" : "is not a PBM or PNG image";
}

}  // namespace quillon::cli
