// Conversions that copy TIFF-layout files page by page into the
// writer's own layout, keeping every page's coded data as it is.
#pragma once

#include <string>

#include "document/TiffReader.h"

namespace quillon {

// For Faxwizard and Zetafax files open in `reader`. 0; -3 when a page
// cannot be read; -4 when the output cannot be created or written. The
// output takes its name only when every page is copied.
int RewriteTiff(TiffReader& reader, const std::string& outputPath);

// For the AWD converter's output: -1 without a source file, -2 for a bad
// header or no page, -3 for an unreadable page, -4 when the output cannot
// be created or written; 0 when every page is written. Pages keep their
// strips.
int CopyTiff(const std::string& sourcePath, const std::string& outputPath);

}  // namespace quillon
