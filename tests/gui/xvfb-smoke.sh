#!/usr/bin/env bash
# The viewer in a real X server: its main window appears with its title,
# menu bar and toolbar. With no window manager to maximise it, it takes
# 80 % of the screen (1024 x 819 of 1280 x 1024), centred.
# Usage: xvfb-smoke.sh QUILLON SAMPLE_FILE
set -euo pipefail
quillon=$1
sample=$2
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
cat >"$probe" <<PROBE
set -e
"$quillon" "$sample" &
pid=\$!
for i in \$(seq 1 50); do
  if xwininfo -root -tree | grep -q '"Quillon - '; then break; fi
  sleep 0.2
done
xwininfo -root -tree | grep '"Quillon - ' | head -1
sleep 0.5
xwininfo -id "\$(xwininfo -root -tree | grep '"Quillon - ' | head -1 | awk '{print \$1}')" |
  awk '/Absolute upper-left X/ {x=\$NF} /Absolute upper-left Y/ {y=\$NF} /Width:/ {w=\$NF} /Height:/ {h=\$NF}
       END {print "geometry " w "x" h "+" x "+" y}'
kill \$pid
PROBE
output=$(xvfb-run -a -s "-screen 0 1280x1024x24" bash "$probe" 2>/dev/null)
echo "$output"
case "$output" in
  *"Quillon - $sample"*) ;;
  *) echo "the main window did not appear" >&2; exit 1 ;;
esac
case "$output" in
  *"geometry 1024x819+128+102"*) exit 0 ;;
  *) echo "the window is not 80 % of the screen, centred" >&2; exit 1 ;;
esac
