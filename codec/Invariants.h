// Checks of what the codec's data structures promise each other: runs that
// add up, changes in order, a row writer inside its row, a reference cursor
// at the change it names. They cost nothing in a release build; the
// sanitizer and fuzz builds define QUILLON_CHECK_INVARIANTS, and there a
// broken promise stops the program where it is broken, with its file and
// line, instead of turning into a wrong row pages later.
#pragma once

#ifdef QUILLON_CHECK_INVARIANTS
#include <cstdio>
#include <cstdlib>
#endif

namespace quillon {

#ifdef QUILLON_CHECK_INVARIANTS
inline constexpr bool kCheckInvariants = true;

[[noreturn, gnu::cold, gnu::noinline]] inline void InvariantBroken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: codec invariant broken: %s\n", file, line, condition);
    std::abort();
}

#define QUILLON_INVARIANT(condition) \
    ((condition) ? static_cast<void>(0) : ::quillon::InvariantBroken(#condition, __FILE__, __LINE__))
#else
inline constexpr bool kCheckInvariants = false;

// Still compiled, never evaluated: a check cannot rot in the release build.
#define QUILLON_INVARIANT(condition) static_cast<void>(sizeof(!(condition)))
#endif

}  // namespace quillon
