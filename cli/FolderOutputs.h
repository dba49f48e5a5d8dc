// The names of outputs that go into a folder, one per input file.
#pragma once

#include <string>
#include <vector>

namespace quillon::cli {

// Each file's output in `folder`: its name with `extension` (".tif",
// ".pdf", ".pbm") for its own, or, where two files would share that name
// ("fax.raw" and "fax.ds"), with `extension` added to its whole name.
// Standard input ("-") is named "stdin". An output that is still shared
// (two folders' "fax.raw") is given to the first file only: the others get
// an empty name and are not written, as the files would be written over
// each other.
std::vector<std::string> OutputsInFolder(const std::string& folder, const std::vector<std::string>& inputs,
                                         const std::string& extension);

}  // namespace quillon::cli
