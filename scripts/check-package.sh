#!/usr/bin/env bash
# Builds the Debian package from a release build and checks it the way a
# user meets it: its contents, lintian, installing it with apt-get, the
# file types and default application the desktop then sees, the
# thumbnailer run as a file manager runs it, and removing it again.
#
# usage: scripts/check-package.sh [BUILD_DIR]   (default build/release;
# as root or with sudo, on a Debian 12 machine where the package may be
# installed and removed). The package is always removed on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build/release}")

# Every file the package must hold, below /usr.
expected_files=(
  bin/quillon
  bin/quillon-cli
  share/man/man1/quillon.1.gz
  share/man/man1/quillon-cli.1.gz
  share/bash-completion/completions/quillon-cli
  share/thumbnailers/quillon.thumbnailer
  share/mime/packages/quillon.xml
  share/applications/quillon.desktop
  share/metainfo/org.brindlecot.Quillon.metainfo.xml
  share/icons/hicolor/scalable/apps/quillon.svg
  share/quillon/help/index.html
  share/quillon/help/index.de.html
  share/quillon/samples/README.md
  share/doc/quillon/copyright
  share/doc/quillon/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected_files+=("share/icons/hicolor/${size}x${size}/apps/quillon.png")
done
for sample in samples/*; do
  expected_files+=("share/quillon/samples/$(basename "$sample")")
done

# One sample of every family with a signature or an extension of its
# own, and the type the desktop must then give it. TIFF, BMP and raw
# Group 3 (*.g3) files keep the types shared-mime-info gives them.
type_of_sample=(
  test-page-2pages.apf:image/x-apf
  test-page-2pages.bfx:image/x-bitware-fax
  test-page-imagemagick.cal:image/x-cals
  test-page-2pages.dcx:image/x-dcx
  test-page-2pages-kofax.ds:image/x-kofax-ds
  test-page-xerox.ed:image/x-xerox-edmics
  test-page-faxwizard.fmf:image/x-faxwizard
  test-page-2pages.fxs:image/x-winfax
  test-page-3pages.g3f:image/x-digifax
  test-page-strips.ig4:image/x-ig4
  test-page-2pages.qfx:image/x-quicklink
  test-page-zetafax.g3n:image/x-zetafax
  test-page-2pages.qln:image/x-qln-fax
  test-page-normal.g4:application/x-quillon-fax
)
# A normal-resolution page: its thumbnail must be about twice as tall,
# for its width, as its raw pixels are.
normal_sample=test-page-normal.g4
thumbnail_size=256

usr=/usr
samples_dir=$usr/share/quillon/samples
thumbnailer=$usr/share/thumbnailers/quillon.thumbnailer

failures=0
passed=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { passed=$((passed + 1)); }

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Installed, half-installed or its configuration left: anything but gone.
package_present() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' quillon 2>/dev/null || true)
  [ -n "$status" ] && [ "$status" != not-installed ]
}
remove_package() {
  "${as_root[@]}" apt-get remove --purge -y -qq quillon >/dev/null
}

scratch=$(mktemp -d)
cleanup() {
  # A failed check must not leave the package on the machine.
  if package_present; then remove_package || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A run before this one may have been killed with the package installed;
# the check needs a machine without it (and removes it on exit).
if package_present; then echo "removing the quillon package installed before"; remove_package; fi

echo "== building the package in $build_dir"
rm -f "$build_dir"/quillon_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/quillon_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single quillon_*_amd64.deb in $build_dir" >&2; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

# dpkg-deb --contents names every path as ./usr/...; a directory ends in /.
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
check_contents() {
  local file
  for file in "${expected_files[@]}"; do
    if grep -qxF "$usr/$file" "$scratch/contents"; then pass; else fail "the package lacks $usr/$file"; fi
  done
  # Every type the MIME file defines has its file-type icon.
  local mime_xml="$scratch/quillon.xml" icon
  if dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/mime/packages/quillon.xml >"$mime_xml" 2>/dev/null; then
    for icon in $(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$mime_xml"); do
      if grep -qxF "$usr/share/icons/hicolor/scalable/mimetypes/$icon.svg" "$scratch/contents"; then pass
      else fail "the package lacks the icon $icon.svg"; fi
    done
  fi
  # Test programs and libraries are the build tree's, never the package's.
  if grep -E 'test|bench|fuzz|\.a$|\.so' "$scratch/contents" | grep -v "^$samples_dir/"; then
    fail "the package holds test, bench or library files (above)"
  fi
  if grep -E "^$usr/share/man/.*\.[0-9]$" "$scratch/contents"; then fail "man pages not compressed (above)"; fi
}
echo "== contents"
check_contents

echo "== lintian"
lintian_status=0
lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || lintian_status=$?
# Its note on running as root is no finding about the package.
grep -v 'running with root privileges' "$scratch/lintian" | sed 's/^/  /' || true
if [ "$lintian_status" -eq 0 ]; then pass; else fail "lintian reports errors"; fi

echo "== apt-get install"
if ! "${as_root[@]}" apt-get install -y -qq "$deb" >"$scratch/apt.log" 2>&1; then
  cat "$scratch/apt.log" >&2
  fail "apt-get install $deb failed"
  echo "$passed passed, $failures failed" >&2
  exit 1
fi
pass
if version=$("$usr/bin/quillon-cli" --version) && [ -n "$version" ]; then echo "  $version"; pass
else fail "quillon-cli --version"; fi

check_types() {
  local entry sample type got default
  for entry in "${type_of_sample[@]}"; do
    sample=${entry%%:*} type=${entry#*:}
    got=$(xdg-mime query filetype "$samples_dir/$sample" 2>/dev/null || true)
    # xdg-mime's generic back end (File::MimeInfo) may add "; charset=...".
    got=${got%%;*}
    if [ "$got" = "$type" ]; then pass; else fail "xdg-mime gives $sample the type '$got', not $type"; fi
    default=$(xdg-mime query default "$type" 2>/dev/null || true)
    if [ "$default" = quillon.desktop ]; then pass; else fail "the default for $type is '$default', not quillon.desktop"; fi
  done
}
echo "== file types and the default application"
check_types

# The PNG's width and height, from its IHDR chunk; nothing if no PNG.
png_size() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
if len(data) == 24 and data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR":
    print(*struct.unpack(">II", data[16:24]))
EOF
}
# The first page's width, height, xres and yres from quillon-cli.
page_geometry() {
  "$usr/bin/quillon-cli" info --json "$1" | python3 -c '
import json, sys
page = json.load(sys.stdin)["pageInfo"][0]
print(page["width"], page["height"], page["xres"], page["yres"])'
}
# Are the two ratios within 3% and a pixel's rounding of each other?
close_ratio() {  # close_ratio GOT WANT SIDE
  python3 -c 'import sys; got, want, side = map(float, sys.argv[1:]); sys.exit(abs(got - want) > 0.03 * want + 1.0 / side)' "$@"
}
check_thumbnails() {
  local exec_line sample out words word command size w h geometry pw ph xr yr
  exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer" | head -1)
  [ -n "$exec_line" ] || { fail "$thumbnailer has no Exec line"; return; }
  for sample in "$samples_dir"/*; do
    case $sample in *.md) continue ;; esac
    out=$scratch/thumb-$(basename "$sample").png
    # As a file manager runs it: the line split into words, each field
    # code replaced, no shell.
    read -r -a words <<<"$exec_line"
    command=()
    for word in "${words[@]}"; do
      word=${word//%s/$thumbnail_size}
      word=${word//%i/$sample}
      word=${word//%o/$out}
      word=${word//%u/file://$sample}
      command+=("$word")
    done
    if ! timeout 10 "${command[@]}" </dev/null >/dev/null 2>"$scratch/thumb.err"; then
      fail "the thumbnailer failed on $(basename "$sample"): $(head -c 300 "$scratch/thumb.err")"; continue
    fi
    size=$(png_size "$out")
    [ -n "$size" ] || { fail "no PNG for $(basename "$sample")"; continue; }
    read -r w h <<<"$size"
    geometry=$(page_geometry "$sample") || { fail "quillon-cli info --json $(basename "$sample")"; continue; }
    read -r pw ph xr yr <<<"$geometry"
    if [ "$w" -gt "$thumbnail_size" ] || [ "$h" -gt "$thumbnail_size" ] || { [ "$w" -ne "$thumbnail_size" ] && [ "$h" -ne "$thumbnail_size" ]; }; then
      fail "the thumbnail of $(basename "$sample") is ${w}x$h, not $thumbnail_size on its longer side"; continue
    fi
    # Aspect-true: the page's height over its width in inches.
    if close_ratio "$(echo "$h $w" | awk '{print $1 / $2}')" "$(echo "$ph $yr $pw $xr" | awk '{print ($1 / $2) / ($3 / $4)}')" "$w"; then pass
    else fail "the thumbnail of $(basename "$sample") is ${w}x$h; the page is ${pw}x$ph at ${xr}x$yr dpi"; fi
    if [ "$(basename "$sample")" = "$normal_sample" ]; then
      if close_ratio "$(echo "$h $w" | awk '{print $1 / $2}')" "$(echo "$ph $pw" | awk '{print 2 * $1 / $2}')" "$w"; then pass
      else fail "the normal-resolution thumbnail is ${w}x$h, not twice as tall as ${pw}x$ph pixels"; fi
    fi
  done
}
echo "== thumbnails by the thumbnailer's Exec line"
if [ -f "$thumbnailer" ]; then check_thumbnails; else fail "$thumbnailer is not installed"; fi

echo "== apt-get remove --purge"
if remove_package; then pass; else fail "apt-get remove --purge quillon failed"; fi
if package_present; then fail "dpkg says quillon is $(dpkg-query -W -f='${db:Status-Status}' quillon)"; else pass; fi
# Files are gone, and so are the folders that only Quillon had.
left=0
while read -r path; do
  case $path in
    */) if [[ $path == *quillon* ]] && [ -e "$path" ]; then fail "left behind: $path"; left=1; fi ;;
    *) if [ -e "$path" ] || [ -L "$path" ]; then fail "left behind: $path"; left=1; fi ;;
  esac
done <"$scratch/contents"
[ $left -eq 1 ] || pass
for entry in "${type_of_sample[@]}"; do
  sample=${entry%%:*} type=${entry#*:}
  copy=$scratch/$sample
  cp "samples/$sample" "$copy"
  got=$(xdg-mime query filetype "$copy" 2>/dev/null || true)
  if [ "${got%%;*}" = "$type" ]; then fail "after removal $sample is still $type"; else pass; fi
done

echo "== package checks: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
