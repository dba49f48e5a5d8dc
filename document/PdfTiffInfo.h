// The fax metadata a TIFF page carries (ImageDescription, Make, Model,
// DateTime, Artist) as PDF document information.
#pragma once

#include "document/PdfWriter.h"
#include "document/TiffReader.h"

namespace quillon {

// The strings of page `index`'s directory; empty ones where a tag is
// missing, not ASCII or cannot be read. Each is cut to its first NUL and
// to at most kMaxInfoText bytes.
inline constexpr uint32_t kMaxInfoText = 1024;
PdfInfo TiffPageInfo(TiffReader& reader, int index);

}  // namespace quillon
