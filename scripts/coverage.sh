#!/usr/bin/env bash
# Builds the suite with gcov instrumentation, runs it, and prints the line
# coverage of the library and the command-line tool (codec/, container/, document/,
# formats/, cli/). The viewer is left out: its tests need a display stack
# and would only slow the build. Needs gcovr (Debian package gcovr).
# Usage: scripts/coverage.sh [BUILD_DIR]   (default build/coverage)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/coverage}
jobs=${JOBS:-$(nproc)}
command -v gcovr >/dev/null || { echo "coverage.sh: gcovr is missing (apt-get install gcovr)" >&2; exit 1; }

# -O0 so that every line keeps its own counter.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_COVERAGE=ON -DQUILLON_SANITIZE=OFF \
  -DQUILLON_TSAN=OFF -DQUILLON_FUZZ=OFF -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_GUI=OFF \
  -DQUILLON_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
# Counters from an earlier run would add to this one's.
find "$dir" -name '*.gcda' -delete
# The rotation's speed test is left out: unoptimised and counting, the
# build cannot meet its time. A test that fails still counts what it ran;
# the script says so and fails at the end.
status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" -E 'InMilliseconds$' \
  >"$dir/coverage-tests.log" 2>&1 || status=$?
tail -3 "$dir/coverage-tests.log"
gcovr --root . --object-directory "$dir" \
  --filter 'codec/' --filter 'container/' --filter 'document/' --filter 'formats/' --filter 'cli/' \
  --exclude-unreachable-branches --print-summary --txt "$dir/coverage.txt" -j "$jobs"
echo "per-file figures: $dir/coverage.txt"
[ "$status" -eq 0 ] || echo "coverage.sh: some tests failed, see $dir/coverage-tests.log" >&2
exit "$status"
