// Reading the images `encode` codes into a bilevel page: PBM (P4 raw and
// P1 plain) and PNG of every colour type and depth (libpng). Files come
// from anywhere, so the size a header states is checked against the page
// bounds of codec/Limits.h before anything is allocated for it.
#pragma once

#include <cstdio>
#include <string>

#include "codec/BilevelPage.h"

namespace quillon::cli {

struct InputImage {
    BilevelPage page;     // one bit per pixel, black the 1 bits (kBlackIsOne)
    int xResolution = 0;  // dpi the file states; 0 when it states none
    int yResolution = 0;
};

// Reads the image in `path`, PBM or PNG by its first bytes, whatever its
// name; of a PBM file holding several images, the first, as pbmtog3 reads
// it. Empty on success; otherwise why there is no image, worded to follow
// the file's name ("is truncated: ...").
std::string ReadInputImage(const std::string& path, InputImage& image);

// The same for a file already open and at its start, by kind.
std::string ReadPbm(std::FILE* file, InputImage& image);
std::string ReadPng(std::FILE* file, InputImage& image);

// A page of `width` x `height` pixels, all white, black the 1 bits; false
// when the raster cannot be had. The size must be within the bounds.
bool AllocatePage(BilevelPage& page, int32_t width, int32_t height);

}  // namespace quillon::cli
