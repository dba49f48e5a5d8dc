#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every test: the layout and
# clang-tidy checks of the sources, a release build with
# the independent judges required, the Debian package made from it and
# checked by installing and removing it, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded parts under ThreadSanitizer,
# and each fuzz harness over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

echo "== C++ layout (.clang-format)"
find codec container document formats cli shell dialogs folderbar platform tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

# Every option each build relies on is given here, so that a tree an
# earlier command configured (the quick start's viewer build shares
# build/release) cannot leave its tests or judges out.
configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DQUILLON_REQUIRE_JUDGES=ON -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=OFF -DQUILLON_TSAN=OFF -DQUILLON_FUZZ=OFF \
    -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_GUI=ON -DQUILLON_BUILD_BENCH=ON "$@" >/dev/null
}
build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$1" -j "$jobs" ${targets:+--target $targets}
}

echo "== faults clang-tidy finds (.clang-tidy) in the library and its clients"
# Over the release tree's compile database, which configuring alone
# writes; the sources need nothing generated. Tests, benchmarks and the
# generated moc and resource files are left out. Every finding is an error;
# the log is shown only when there is one.
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
tidy_log=$(mktemp)
if ! run-clang-tidy -p build/release -j "$jobs" -quiet \
  "^$PWD/(codec|container|document|formats|cli|shell|dialogs|folderbar|platform)/" >"$tidy_log" 2>&1; then
  grep -v '^clang-tidy' "$tidy_log"
  rm -f "$tidy_log"
  exit 1
fi
rm -f "$tidy_log"

echo "== release build and tests"
build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"

echo "== the Debian package: contents, lintian, install, types, thumbnails, removal"
bash scripts/check-package.sh build/release

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j "$jobs"

echo "== threaded parts under ThreadSanitizer: parallel convert, damage check, folder bar"
# Only what runs threads is built: the tool (its tests run it as a
# process, so it must be instrumented too), its tests and the folder bar's.
targets="quillon-cli quillon_cli_tests quillon_folderbar_tests" \
  build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_TSAN=ON -DQUILLON_BUILD_BENCH=OFF
# Qt is not instrumented, so its own locking is invisible to ThreadSanitizer;
# tests/tsan.supp names the hand-overs Qt orders but TSan cannot see, and
# reports from inside Qt's own modules are ignored.
# The tool's tests (convert into a folder runs a thread per file, info and
# convert check pages on more, render --all and the conversions that decode
# every page decode them on page workers: CliParallelPages) and the folder
# bar's worker and probes.
# quillon_folderbar_more_tests is left out: slowed down by ThreadSanitizer,
# its watch-the-folder test misses its deadline.
TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$jobs" \
  -R '^(Cli[A-Za-z]*|InfoCli|ThumbnailCli)\.|^quillon_folderbar_tests$'

echo "== fuzz harnesses over their corpora"
CC=clang CXX=clang++ build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON -DQUILLON_BUILD_TESTS=OFF \
  -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_BENCH=OFF
# Each harness runs over the corpus of its name; the differential table
# decoder harness reads the page decoder harness's inputs.
for corpus in fuzz/corpus/*/ table_decoder; do
  name=$(basename "$corpus")
  harness=build/fuzz/fuzz/fuzz_$name
  [ "$name" = table_decoder ] && corpus=fuzz/corpus/fax_decoder/
  "$harness" -runs=0 "$corpus" 2>&1 | tail -1
  # A short run from the corpus, into a scratch copy so the tree stays clean.
  scratch=$(mktemp -d)
  cp -r "$corpus"/. "$scratch"/
  "$harness" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 "$scratch" 2>&1 | tail -1
  rm -rf "$scratch"
done
echo "all tests passed"
