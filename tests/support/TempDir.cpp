/*
 * mkdtemp fills in the pattern's X characters in place; on failure path_ stays empty, and the
 * destructor then removes nothing.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <filesystem>

namespace quillon::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillon::testing
