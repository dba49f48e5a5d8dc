// Why a TIFF page gives no fax page, worded to follow "page N is ", so
// that the user learns what the file holds instead of only that nothing
// could be shown.
#pragma once

#include <string>

#include "container/TiffReader.h"

namespace quillon {

// The page's colour depth when it is not one bit in one sample
// ("8-bit grey, not a bilevel fax page"); empty for a bilevel page.
std::string DepthProblem(const TiffPageTags& tags);

// Why the page cannot be copied as the bilevel page of strips a TIFF
// copy writes: tiles, depth, or a tag it needs and lacks. Empty otherwise.
std::string CopyProblem(const TiffPageTags& tags);

// Why the page cannot be decoded as a fax page: its layout (tiles), its
// compression, its depth, or a tag it needs and lacks. Empty when nothing
// in its tags stands in the way.
std::string PageTagsProblem(const TiffPageTags& tags);

// Why CheckSignature refused the header it read (result -3 or -4).
std::string HeaderProblem(int signature, const std::array<uint8_t, 8>& header);

// Why ReadDirectory could not read the directory at `offset` (its result).
std::string DirectoryProblem(int result, uint32_t offset);

}  // namespace quillon
