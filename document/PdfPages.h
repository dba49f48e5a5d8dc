// One TIFF page as a PDF page image. Coded data goes in as it is wherever
// PDF's filters decode it to the same page: a page of one strip coded
// Group 4, Group 3 1D or 2D, or Modified Huffman (CCITTFaxDecode), or
// PackBits (RunLengthDecode). Group 3 and 4 data that ends in its RTC or
// EOFB, with room for the rows its tags give, is copied without being
// decoded; the rest is decoded first, and goes in as coded only when it
// gives the page its tags promise. Everything else is decoded and coded
// anew as Group 4: uncompressed rows, pages of several strips (each Group
// 4 strip starts against a white line and ends with EOFB, each Group 3
// strip may end with RTC, so no strips join into one image), PackBits
// stored least significant bit first, and pages whose data does not
// decode to the size the tags give, where what a PDF viewer made of the
// data could differ from the page shown here.
#pragma once

#include "container/TiffReader.h"
#include "document/PdfOutput.h"
#include "document/PdfWriter.h"

namespace quillon {

// How a page's coded data can go into the PDF as it is.
struct PdfPassThrough {
    bool possible = false;
    int32_t k = -1;
    bool encodedByteAlign = false;
    bool runLength = false;
    bool reverseBits = false;
};

// What the tags allow, before the data is looked at.
PdfPassThrough PassThroughOf(const TiffPageTags& tags, const PdfOptions& options);

// The page's size in points from its resolution (inches or centimetres;
// 200 dpi where none is given, the y resolution the x one's when absent).
void PagePoints(const TiffPageTags& tags, double& widthPoints, double& heightPoints);

// A decoded page coded as Group 4, sized from its own resolution; false
// when it has no rows or cannot be coded.
bool PdfImageOfPage(const BilevelPage& page, PdfImage& image);

// Page `index` of `reader` into `image`; false when the page gives none
// (the reader notes why where it can tell).
bool PdfImageOfTiffPage(TiffReader& reader, int index, const PdfOptions& options, PdfImage& image);

}  // namespace quillon
