#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quillon and runs it on samples/.
# Until the viewer lands, the main job is the command-line tool: it shows
# what each sample is, writes its first page as a PBM image and converts
# the files that need it to TIFF, into build/samples-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target quillon-cli
cli=build/release/cli/quillon-cli
out=build/samples-out
mkdir -p "$out"
for f in samples/*.tif samples/*.g3n samples/*.fmf; do
  "$cli" info "$f"
  "$cli" render "$f" -o "$out/$(basename "$f").pbm"
done
"$cli" convert samples/test-page-zetafax.g3n samples/test-page-faxwizard.fmf -o "$out/"
# Headerless data needs its coding and width until raw detection lands.
"$cli" decode --coding g3 --width 1728 samples/test-page-fine.g3 -o "$out/test-page-fine.g3.pbm"
"$cli" decode --coding g3 --bit-order lsb --width 1728 samples/test-page-fine-lsb.g3 -o "$out/test-page-fine-lsb.g3.pbm"
"$cli" decode --coding g4 --width 1728 samples/test-page-normal.g4 -o "$out/test-page-normal.g4.pbm"
echo "pages and conversions written to $out/"
