#include "cli/ImageWriters.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include "codec/PageTransforms.h"
#include "container/LimitTexts.h"
#include "container/OutputFile.h"

namespace quillon::cli {

namespace {

// Appends a row with black as 1 bits (blackIsOne) or as 0 bits, padding
// cleared.
void AppendRow(std::vector<uint8_t>& out, const BilevelPage& page, int32_t y, bool blackIsOne) {
    const size_t n = (static_cast<size_t>(page.width) + 7) / 8;
    const uint8_t* bits = page.Row(y);
    const size_t at = out.size();
    out.resize(at + n);
    uint8_t* row = out.data() + at;
    // Page and target disagree on what a 1 bit means, so every byte is inverted; a kBlackIsOne
    // page takes this path for PNG and is copied as it stands for PBM.
    if ((page.pixelSense == kBlackIsOne) != blackIsOne) {
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~bits[i]);
    } else {
        std::memcpy(row, bits, n);
    }
    // Clears the bits past the right edge, which inversion may have set. For width 10 the shift by
    // 2 gives 0x3FC0, whose low byte 0xC0 keeps the two real pixels.
    if (page.width % 8 != 0) row[n - 1] &= static_cast<uint8_t>(0xFF00 >> (page.width % 8));
}

// The image goes to its file whole or not at all (see OutputFile).
bool WriteWhole(const std::vector<uint8_t>& bytes, const std::string& path) {
    if (bytes.empty()) return false;
    OutputFile file;
    if (!file.Create(path)) return false;
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) return false;
    return file.Commit();
}

// pHYs in pixels per metre, from dots per inch (unit 2) or per
// centimetre (unit 3); a page whose unit says neither gets the aspect
// ratio alone (PNG's unit "unknown"), and one without both resolutions
// gets no pHYs.
struct PngResolution {
    bool known = false;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
};

png_uint_32 PerMetre(double perUnit, double unitsPerMetre) {
    return static_cast<png_uint_32>(std::lround(perUnit * unitsPerMetre));
}

PngResolution PngResolutionOf(const BilevelPage& page) {
    PngResolution r;
    if (page.xResolution == 0 || page.yResolution == 0) return r;
    r.known = true;
    switch (page.resolutionUnit) {
        case 2:
            r.unit = PNG_RESOLUTION_METER;
            r.x = PerMetre(page.xResolution, 1 / 0.0254);
            r.y = PerMetre(page.yResolution, 1 / 0.0254);
            break;
        case 3:
            r.unit = PNG_RESOLUTION_METER;
            r.x = PerMetre(page.xResolution, 100);
            r.y = PerMetre(page.yResolution, 100);
            break;
        default:
            r.x = page.xResolution;
            r.y = page.yResolution;
            break;
    }
    return r;
}

// libpng reports errors by longjmp to the setjmp in EncodePng; warnings
// (none are expected for what is written here) are dropped, so that
// nothing reaches stderr but the command's own messages.
void DropWarning(png_structp, png_const_charp) {}

void AppendToVector(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // A C library cannot carry an exception: a failed allocation goes
    // back as libpng's own error, raised once the handler is left, since
    // its longjmp must not cross a live exception.
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// libpng's part of EncodePng, kept apart so that nothing with a
// destructor lives in the frame that setjmp returns to.
bool RunPngWriter(png_structp png, png_infop info, const BilevelPage& page, std::vector<uint8_t>& row,
                  std::vector<uint8_t>& out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const PngResolution resolution = PngResolutionOf(page);
    if (resolution.known) png_set_pHYs(png, info, resolution.x, resolution.y, resolution.unit);
    // Bilevel rows compress best unfiltered: a filter's byte differences
    // break up the long runs of 0x00 and 0xFF that deflate finds.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int32_t y = 0; y < page.height; ++y) {
        row.clear();
        AppendRow(row, page, y, false);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}

// The same for a grey picture: its pixels are square, so no pHYs, and
// libpng's own filter choice and zlib's default level suit grey levels
// at a fraction of the best level's time.
bool RunGreyPngWriter(png_structp png, png_infop info, const GreyImage& image, std::vector<uint8_t>& out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) png_write_row(png, image.Row(y));
    png_write_end(png, info);
    return true;
}

// libpng's structures around `write`, which fills `out`; empty when
// libpng or memory failed.
template <typename Write>
std::vector<uint8_t> EncodeWithLibpng(const Write& write) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, DropWarning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    const bool written = info != nullptr && write(png, info, out);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!written) out.clear();
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePbm(const BilevelPage& page) {
    if (!HasRaster(page)) return {};
    const std::string header = "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + static_cast<size_t>(page.height) * ((static_cast<size_t>(page.width) + 7) / 8));
    for (int32_t y = 0; y < page.height; ++y) AppendRow(out, page, y, true);
    return out;
}

std::vector<uint8_t> EncodePng(const BilevelPage& page) {
    if (!HasRaster(page)) return {};
    std::vector<uint8_t> row;
    row.reserve((static_cast<size_t>(page.width) + 7) / 8);
    return EncodeWithLibpng([&](png_structp png, png_infop info, std::vector<uint8_t>& out) {
        return RunPngWriter(png, info, page, row, out);
    });
}

std::vector<uint8_t> EncodeGreyPng(const GreyImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        return {};
    }
    return EncodeWithLibpng([&](png_structp png, png_infop info, std::vector<uint8_t>& out) {
        return RunGreyPngWriter(png, info, image, out);
    });
}

bool WritePbm(const BilevelPage& page, const std::string& path) { return WriteWhole(EncodePbm(page), path); }

bool WritePng(const BilevelPage& page, const std::string& path) { return WriteWhole(EncodePng(page), path); }

bool WriteGreyPng(const GreyImage& image, const std::string& path) { return WriteWhole(EncodeGreyPng(image), path); }

std::string ShapePage(const BilevelPage& page, const ImageShape& shape, BilevelPage& shaped) {
    shaped = {};
    const BilevelPage* from = &page;
    BilevelPage square;
    if (shape.square) {
        std::string problem = SquareAspectProblem(page);
        if (!problem.empty()) return problem;
        square = SquareAspect(page);
        if (square.width == 0) return "too large to make square in the memory there is";
        if (shape.rotation == 0) {
            shaped = std::move(square);
            return {};
        }
        from = &square;
    }
    std::string problem = RotatePageProblem(*from, shape.rotation);
    if (!problem.empty()) return problem;
    shaped = RotatePage(*from, shape.rotation);
    if (shaped.width == 0) return "too large to turn in the memory there is";
    return {};
}

}  // namespace quillon::cli
