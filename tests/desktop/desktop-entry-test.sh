#!/usr/bin/env bash
# quillon.desktop passes desktop-file-validate without an error or a
# warning, and offers the viewer for exactly the types mime-types.txt
# lists: every type Quillon defines and the stock ones it opens.
#
# usage: desktop-entry-test.sh RESOURCES_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"

resources=$1
entry=$resources/quillon.desktop
need_tool desktop-file-validate desktop-file-utils

report=$(desktop-file-validate "$entry" 2>&1)
status=$?
((status == 0)) || fail "desktop-file-validate exits with $status"
# Hints are advice; errors and warnings are faults.
problems=$(grep -E ': (error|warning):' <<<"$report")
[[ -z $problems ]] || fail "desktop-file-validate:"$'\n'"$problems"

offered=$(grep '^MimeType=' "$entry" | cut -d= -f2- | tr ';' '\n' | grep -v '^$' | sort)
listed=$(listed_types "$resources/mime-types.txt")
[[ $offered == "$listed" ]] ||
    fail "MimeType differs from mime-types.txt:"$'\n'"$(diff <(echo "$listed") <(echo "$offered"))"

# The viewer opens one file; %f is what a file manager hands over then.
grep -qx 'Exec=quillon %f' "$entry" || fail "Exec is not 'quillon %f'"
grep -qx 'Icon=quillon' "$entry" || fail "Icon is not the hicolor name quillon"

finish
