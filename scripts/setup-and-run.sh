#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quillon and runs the viewer on the
# samples/ folder. Where there is no display, it says so and runs the
# command-line tool on the samples instead: what each file is, its first
# page as a PBM image and the conversions to TIFF, into build/samples-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The test command shares this tree and sets the options it needs itself.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_TESTS=OFF \
  -DQUILLON_BUILD_GUI=ON -DQUILLON_BUILD_BENCH=OFF -DQUILLON_SANITIZE=OFF -DQUILLON_FUZZ=OFF \
  -DQUILLON_REQUIRE_JUDGES=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target quillon quillon-cli

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/shell/quillon "$PWD/samples"
fi

echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): running quillon-cli on samples/ instead."
cli=build/release/cli/quillon-cli
out=build/samples-out
mkdir -p "$out"
for f in samples/*; do
  case "$f" in *.md) continue ;; esac
  "$cli" info "$f" || continue
  "$cli" render "$f" -o "$out/$(basename "$f").pbm"
done
"$cli" convert samples/test-page-zetafax.g3n samples/test-page-faxwizard.fmf -o "$out/"
echo "pages and conversions written to $out/"
