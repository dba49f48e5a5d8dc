#!/usr/bin/env bash
# cmake --install lays out the MIME file, the .desktop file, the AppStream
# file and the hicolor icons where the desktop looks for them, and then
# refreshes the MIME, desktop and icon caches under the prefix, so that the
# types and the viewer's claim on them work at once; with DESTDIR set, as
# when packaging, it writes no cache.
#
# usage: install-test.sh CMAKE BUILD_DIR RESOURCES_DIR SAMPLES_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"

cmake=$1
build=$2
resources=$3
samples=$4
need_tool update-mime-database shared-mime-info
need_tool update-desktop-database desktop-file-utils
need_tool gtk-update-icon-cache gtk-update-icon-cache
need_tool xdg-mime xdg-utils
need_tool mimetype libfile-mimeinfo-perl

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
share=$prefix/share

# The width and height a PNG file's header gives, as "WxH".
png_size() {
    local bytes
    bytes=($(od -An -tu1 -j16 -N8 "$1"))
    ((${#bytes[@]} == 8)) || return 1
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

expect_png() {
    local file=$1 size=$2
    [[ -s $file ]] || { fail "${file#$prefix/} is not installed"; return; }
    local got
    got=$(png_size "$file")
    [[ $got == "${size}x${size}" ]] || fail "${file#$prefix/} is $got, not ${size}x${size}"
}

for file in mime/packages/quillon.xml applications/quillon.desktop metainfo/org.brindlecot.Quillon.metainfo.xml \
    icons/hicolor/scalable/apps/quillon.svg; do
    [[ -s $share/$file ]] || fail "share/$file is not installed"
done
for size in 16 22 24 32 48 64 128 256 512; do
    expect_png "$share/icons/hicolor/${size}x${size}/apps/quillon.png" "$size"
done
# A file-type icon under each icon name the MIME file gives.
icons=$(grep -o '<icon name="[^"]*"' "$resources/quillon-mime.xml" | cut -d'"' -f2)
[[ -n $icons ]] || fail "quillon-mime.xml names no icons"
for icon in $icons; do
    [[ -s $share/icons/hicolor/scalable/mimetypes/$icon.svg ]] || fail "no scalable file-type icon $icon.svg"
    for size in 16 22 24 32 48 64 128 256; do
        expect_png "$share/icons/hicolor/${size}x${size}/mimetypes/$icon.png" "$size"
    done
done
# Nothing under the names of the stock types: their icons are the theme's.
for stock in image-tiff image-bmp image-g3fax image-fax-g3; do
    [[ -z $(find "$share/icons" -name "$stock.*") ]] || fail "an icon $stock is installed over the theme's"
done

# The caches, refreshed by the install itself.
[[ -s $share/mime/mime.cache ]] || fail "share/mime was not refreshed (no mime.cache)"
[[ -s $share/icons/hicolor/icon-theme.cache ]] || fail "the hicolor icons were not refreshed (no icon-theme.cache)"
grep -q '^image/x-dcx=.*quillon.desktop' "$share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "share/applications was not refreshed (mimeinfo.cache does not give image/x-dcx to quillon.desktop)"

# As a session with the prefix on its data path sees it.
export XDG_DATA_DIRS=$share:/usr/share XDG_DATA_HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
got=$(xdg-mime query filetype "$samples/test-page-2pages.qfx" 2>&1)
[[ $got == image/x-quicklink ]] || fail "an installed QuickLink file is '$got'"
for type in image/x-dcx image/x-zetafax application/x-quillon-fax; do
    got=$(xdg-mime query default "$type" 2>&1)
    [[ $got == quillon.desktop ]] || fail "the default for $type is '$got', not quillon.desktop"
done

# Packaging: the files land under DESTDIR, the caches are left to the
# package's triggers on the machine it is installed on. The prefix is a
# folder of its own with the desktop's folders in it, so that a refresh
# run for the prefix instead of the stage would show there too.
stage=$scratch/stage
target=$scratch/target
mkdir -p "$target/share/mime/packages" "$target/share/applications" "$target/share/icons/hicolor"
cp "$resources/quillon-mime.xml" "$target/share/mime/packages/quillon.xml"
DESTDIR=$stage "$cmake" --install "$build" --prefix "$target" >"$scratch/stage.log" 2>&1 ||
    { cat "$scratch/stage.log" >&2; fail "cmake --install with DESTDIR failed"; }
[[ -s $stage$target/share/mime/packages/quillon.xml ]] || fail "with DESTDIR, the MIME file is not staged"
for cache in mime/mime.cache applications/mimeinfo.cache icons/hicolor/icon-theme.cache; do
    [[ -e $stage$target/share/$cache ]] && fail "with DESTDIR, $cache was written into the stage"
    [[ -e $target/share/$cache ]] && fail "with DESTDIR, $cache was written under the prefix itself"
done

finish
