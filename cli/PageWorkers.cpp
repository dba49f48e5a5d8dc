/*
 * Settles the decoding thread count from the environment if it holds a usable number, else from
 * the core count.
 */
#include "cli/PageWorkers.h"

#include <cerrno>
#include <cstdlib>

namespace quillon::cli {

namespace {

constexpr unsigned long kMostPageWorkers = 256;

}  // namespace

unsigned PageWorkers(unsigned cores) {
    const char* forced = std::getenv("QUILLON_PAGE_WORKERS");
    if (forced != nullptr && *forced != '\0') {
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(forced, &end, 10);
        // Overflow shows only in errno, and "4x" stops at the x.
        if (errno == 0 && *end == '\0' && value >= 1 && value <= kMostPageWorkers) return static_cast<unsigned>(value);
    }
    return cores > 0 ? cores : 1;
}

}  // namespace quillon::cli
