// How quillon-cli reports the lines a decoder dropped as damaged: in the
// words of `info`, and as one note on stderr per damaged page for the
// commands that write pages. Damage is reported, not failed: the exit
// status stays what the rest of the command makes it.
#pragma once

#include <string>

#include "cli/OpenedFile.h"
#include "codec/BilevelPage.h"

namespace quillon::cli {

// "23 lines damaged and dropped, at most 7 in a row"; empty for a clean page.
std::string DamageClause(const PageDamage& damage);

// Notes "page N: 23 damaged lines dropped (at most 7 in a row)" for page
// `index` (0-based) of `path` when it has damage.
void NoteDamage(const std::string& path, int index, const PageDamage& damage);

// Decodes every page of the open file and notes those with damage. For a
// conversion, whose coded pages may go out as they are, undecoded: the
// check costs a decoding of each page (about 1.4 ms for an A4 page).
// Leaves the document at its last page.
void NoteDamagedPages(OpenedFile& file, const std::string& path);

}  // namespace quillon::cli
