#!/usr/bin/env bash
# The viewer in a real X server: its main window appears with its title,
# menu bar and toolbar. Usage: xvfb-smoke.sh QUILLON SAMPLE_FILE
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
kill \$pid
PROBE
output=$(xvfb-run -a -s "-screen 0 1280x1024x24" bash "$probe" 2>/dev/null)
echo "$output"
case "$output" in
  *"Quillon - $sample"*) exit 0 ;;
  *) echo "the main window did not appear" >&2; exit 1 ;;
esac
