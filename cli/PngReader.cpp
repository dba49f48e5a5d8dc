// PNG input through libpng. libpng reports errors by longjmp, so the code
// that calls it keeps nothing with a destructor in the frames the jump
// leaves: the state it touches is one plain struct, and every buffer is
// made by the caller between the two jump-guarded steps.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "cli/ImageReaders.h"
#include "codec/Limits.h"
#include "container/LimitTexts.h"

namespace quillon::cli {

namespace {

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[160] = {};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    bool withinBounds = false;
    int channels = 0;  // after the transforms: grey or RGB, each with or without alpha
    size_t rowBytes = 0;
    png_uint_32 xPerMetre = 0;
    png_uint_32 yPerMetre = 0;
    bool inMetres = false;
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk's CRC, an odd gamma) change nothing
// that is coded.
void OnWarning(png_structp, png_const_charp) {}

// Reads the chunks before the image data. When the size is within the
// page bounds, sets the transforms that bring every colour type and depth
// to 8 bits per sample, grey or RGB, with alpha where the image has
// transparency (an alpha channel or a tRNS colour). Colour is made grey
// here, not by libpng, whose conversion works in linear light when the
// file states a gamma: the same colours would then come out darker or
// lighter from one file to the next.
bool ReadHeader(PngState& s, std::FILE* file) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, file);
    // The page bounds are checked here, with a message in their words.
    png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(s.png, s.info);
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &depth, &colourType, &interlace, nullptr, nullptr);
    s.interlaced = interlace != PNG_INTERLACE_NONE;
    int unit = 0;
    if (png_get_pHYs(s.png, s.info, &s.xPerMetre, &s.yPerMetre, &unit) != 0) s.inMetres = unit == PNG_RESOLUTION_METER;
    s.withinBounds = IsAcceptablePageSize(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
    if (!s.withinBounds) return true;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(s.png);
    if (depth == 16) png_set_scale_16(s.png);
    png_read_update_info(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.rowBytes = png_get_rowbytes(s.png, s.info);
    return true;
}

// The pixel's grey (for colour the Rec. 709 luma of the stored values, the
// weights libpng uses), laid over white by its alpha; black below half
// intensity.
inline bool IsBlack(const png_byte* pixel, int channels) {
    const bool colour = channels >= 3;
    unsigned grey = colour ? (6968u * pixel[0] + 23434u * pixel[1] + 2366u * pixel[2] + 16384u) >> 15 : pixel[0];
    if (channels == 2 || channels == 4) {
        const unsigned alpha = pixel[channels - 1];
        grey = (grey * alpha + 255 * (255 - alpha) + 127) / 255;
    }
    return grey < 128;
}

inline void PutBlack(BilevelPage& page, uint32_t x, uint32_t y) {
    uint8_t* row = page.Row(static_cast<int32_t>(y));
    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
}

// Reads every row into `page`, which is white. An interlaced image comes
// as seven reduced images, each pixel once: each goes to its place in the
// page, so no full-depth copy of the image is ever held.
bool ReadRows(PngState& s, BilevelPage& page, png_bytep row) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    const auto step = static_cast<size_t>(s.channels);
    if (!s.interlaced) {
        for (uint32_t y = 0; y < s.height; ++y) {
            png_read_row(s.png, row, nullptr);
            for (uint32_t x = 0; x < s.width; ++x) {
                if (IsBlack(row + x * step, s.channels)) PutBlack(page, x, y);
            }
        }
        return true;
    }
    for (int pass = 0; pass < 7; ++pass) {
        const uint32_t columns = PNG_PASS_COLS(s.width, pass);
        const uint32_t rows = PNG_PASS_ROWS(s.height, pass);
        // libpng leaves out the passes that hold no pixel.
        if (columns == 0 || rows == 0) continue;
        for (uint32_t r = 0; r < rows; ++r) {
            png_read_row(s.png, row, nullptr);
            const uint32_t y = PNG_ROW_FROM_PASS_ROW(r, pass);
            for (uint32_t c = 0; c < columns; ++c) {
                if (IsBlack(row + c * step, s.channels)) PutBlack(page, PNG_COL_FROM_PASS_COL(c, pass), y);
            }
        }
    }
    return true;
}

// Pixels per metre as dots per inch, rounded; 0 when out of range.
int DotsPerInch(png_uint_32 perMetre) {
    const uint64_t dpi = (uint64_t{perMetre} * 254 + 5000) / 10000;
    return dpi >= 1 && dpi <= 65535 ? static_cast<int>(dpi) : 0;
}

class PngReadStruct {
public:
    explicit PngReadStruct(PngState& s) : s_(s) {
        s_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s_, OnError, OnWarning);
        if (s_.png != nullptr) s_.info = png_create_info_struct(s_.png);
    }
    ~PngReadStruct() {
        if (s_.png != nullptr) png_destroy_read_struct(&s_.png, s_.info != nullptr ? &s_.info : nullptr, nullptr);
    }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;
    bool ok() const { return s_.png != nullptr && s_.info != nullptr; }

private:
    PngState& s_;
};

std::string Damaged(const PngState& s) {
    const std::string why = s.message;
    // libpng's words for a file that ends early.
    if (why.find("Read Error") != std::string::npos || why.find("Not enough image data") != std::string::npos) {
        return "is truncated: its PNG data ends early";
    }
    return "is a damaged PNG image" + (why.empty() ? std::string() : " (" + why + ")");
}

}  // namespace

std::string ReadPng(std::FILE* file, InputImage& image) {
    PngState s;
    PngReadStruct guard(s);
    if (!guard.ok()) return "cannot be read: no memory for the PNG reader";
    if (!ReadHeader(s, file)) return Damaged(s);
    if (!s.withinBounds) {
        const std::string why = PageSizeProblem(s.width, s.height);
        return why.empty() ? "holds no pixels" : "is " + why;
    }
    if (s.channels < 1 || s.channels > 4 || s.rowBytes < size_t{s.width} * static_cast<size_t>(s.channels)) {
        return "is a PNG image of a kind that cannot be made grey";
    }
    std::vector<png_byte> row(s.rowBytes);
    if (!AllocatePage(image.page, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height))) {
        return "is too large to hold in memory";
    }
    if (!ReadRows(s, image.page, row.data())) {
        ResetPage(image.page);
        return Damaged(s);
    }
    if (s.inMetres) {
        const int x = DotsPerInch(s.xPerMetre);
        const int y = DotsPerInch(s.yPerMetre);
        if (x != 0 && y != 0) {
            image.xResolution = x;
            image.yResolution = y;
        }
    }
    return {};
}

}  // namespace quillon::cli
