#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quillon and runs it on samples/.
# Until the viewer lands, the main job is the command-line tool: it decodes
# each sample and writes the pages as PBM images into build/samples-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target quillon-cli
cli=build/release/cli/quillon-cli
out=build/samples-out
mkdir -p "$out"
"$cli" decode --coding g3 --width 1728 samples/test-page-fine.g3 -o "$out/test-page-fine.pbm"
"$cli" decode --coding g3 --bit-order lsb --width 1728 samples/test-page-fine-lsb.g3 -o "$out/test-page-fine-lsb.pbm"
"$cli" decode --coding g4 --width 1728 samples/test-page-normal.g4 -o "$out/test-page-normal.pbm"
echo "pages written to $out/"
