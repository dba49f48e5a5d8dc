#!/usr/bin/env bash
# Renders the hand-drawn SVG icons into the PNG sizes of the hicolor theme,
# into resources/icons/hicolor/, where they are committed: the build and
# the install then need no SVG renderer. Run it again after changing
# resources/icons/quillon.svg or resources/icons/src/fax-document.svg.
#
# usage: scripts/make-app-icons.sh   (needs rsvg-convert, Debian: librsvg2-bin)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/resources/icons
app_sizes=(16 22 24 32 48 64 128 256 512)
# A file-type icon larger than 256 is never asked for by a file manager.
type_sizes=(16 22 24 32 48 64 128 256)

command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (Debian: librsvg2-bin)" >&2; exit 1; }

render() {
    local svg=$1 size=$2 out=$3
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio "$svg" --output "$out"
}

for size in "${app_sizes[@]}"; do
    render "$icons/quillon.svg" "$size" "$icons/hicolor/${size}x${size}/apps/quillon.png"
done
for size in "${type_sizes[@]}"; do
    render "$icons/src/fax-document.svg" "$size" "$icons/hicolor/${size}x${size}/mimetypes/quillon-fax-document.png"
done
echo "rendered into $icons/hicolor"
