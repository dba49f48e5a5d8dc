#!/usr/bin/env bash
# The viewer under a real X server with a window manager (openbox): the
# real program opens a file named relative to the working folder and
# titles it with the whole path; then RealDisplayTest drives a main window
# through X with xdotool. Usage: xvfb-openbox.sh QUILLON PROBE SAMPLE_FILE
# Exits 77 (skipped) when a needed tool is missing; leaves no server.
set -euo pipefail
quillon=$(realpath "$1")
probe=$(realpath "$2")
sample=$(realpath "$3")
for tool in xvfb-run Xvfb openbox xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
inner=$(mktemp /tmp/quillon-xvfb-XXXXXX.sh)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -u
quillon=$1 probe=$2 sample=$3
export QT_QPA_PLATFORM=xcb
scratch=$(mktemp -d /tmp/quillon-xvfb-XXXXXX)
export XDG_CONFIG_HOME=$scratch/config
export XDG_CACHE_HOME=$scratch/cache
openbox >/dev/null 2>&1 &
wm=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
for i in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
status=0
# The title of the real program's window started on the arguments given.
title_of() {
  "$quillon" "$@" >/dev/null 2>&1 &
  app=$!
  local title=
  for i in $(seq 1 50); do
    title=$(xwininfo -root -tree | grep -o '"Quillon - [^"]*"' | head -1)
    [ -n "$title" ] && break
    sleep 0.2
  done
  kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=
  echo "${title:-no window}"
}
expect_title() {
  local wanted="\"Quillon - $1\"" got=$2
  [ "$got" = "$wanted" ] || { echo "title: expected $wanted, got $got" >&2; status=1; }
}
# A name typed relative to the working folder is titled with the whole path.
cd "$(dirname "$sample")"
expect_title "$sample" "$(title_of "./$(basename "$sample")")"
# A folder under a hidden one opens, though the folder tree leaves it out.
mkdir -p "$scratch/.cache/faxes"
cp "$sample" "$scratch/.cache/faxes/"
expect_title "$scratch/.cache/faxes" "$(title_of "$scratch/.cache/faxes")"
# Once at one device pixel per pixel and once at two; the screenshots the
# geometry checks read are kept where QUILLON_SCREENSHOTS says, if set.
QUILLON_SAMPLE=$sample "$probe" || status=1
QT_SCALE_FACTOR=2 QUILLON_SAMPLE=$sample "$probe" pageGeometryOnScreen turningThroughXSwapsTheShownSize || status=1
exit $status
INNER
# A display number of its own, away from the :99 other runs start at.
xvfb-run -a -n $((200 + RANDOM % 500)) -s "-screen 0 1280x1024x24" bash "$inner" "$quillon" "$probe" "$sample"
