// Conversions that copy TIFF-layout files page by page into the
// writer's own layout, keeping every page's coded data as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/TiffReader.h"
#include "container/TiffWriter.h"

namespace quillon {

// The copies' results besides 0: some page could not be copied (the
// output, if any, holds the others), or the output cannot be written.
inline constexpr int kCopyPagesLeftOut = -3;
inline constexpr int kCopyCannotWrite = -4;

// For Faxwizard and Zetafax files open in `reader`. 0 when every page is
// written; -3 when some page cannot be copied (its reason noted on the
// reader, see FaxFormatReader::PageProblem): the output holds the others,
// and is not made when it would hold none;
// -4 when the output cannot be created or written.
int RewriteTiff(TiffReader& reader, const std::string& outputPath);

// For the AWD converter's output: -1 without a source file, -2 for a bad
// header or no page, -3 and -4 as for RewriteTiff; 0 when every page is
// written. Pages keep their strips.
int CopyTiff(const std::string& sourcePath, const std::string& outputPath);
// The same for a source already open in `source` (its signature checked);
// the reasons for pages left out are noted on it.
int CopyTiff(TiffReader& source, const std::string& outputPath);

// The pages of `reader` (`count` of them) that can be copied as they
// are; each of the others has its reason noted on the reader.
std::vector<uint16_t> CopyablePages(TiffReader& reader, uint16_t count);
// Copies page `page` of `reader` into `writer` as page `index` of `count`,
// strip for strip; false, with the reason noted on the reader, when the
// page cannot be read.
bool CopyPageInto(TiffReader& reader, uint16_t page, TiffWriter& writer, uint16_t index, uint16_t count);

}  // namespace quillon
