// Whether CCITT data ends as a whole page does: Group 4 with EOFB, Group 3
// with RTC (its last two EOLs, with fill zeros before them and, for 2D,
// their tag bits). Data cut short lacks them. Looking at the last bytes
// alone is what lets a page go into a PDF without being decoded.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

// `data` most significant bit first; `tagBits` for Group 3 2D, whose EOLs
// are each followed by a 1D/2D tag bit.
bool EndsWithEndOfPage(const std::vector<uint8_t>& data, bool tagBits);

}  // namespace quillon
