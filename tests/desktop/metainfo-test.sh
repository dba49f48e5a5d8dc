#!/usr/bin/env bash
# The AppStream file passes appstreamcli validate (offline), launches
# quillon.desktop and provides every type mime-types.txt lists, so that
# software centres offer Quillon for the same files the desktop does.
#
# usage: metainfo-test.sh RESOURCES_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"

resources=$1
metainfo=$resources/org.brindlecot.Quillon.metainfo.xml
need_tool appstreamcli appstream

report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli validate:"$'\n'"$report"

provided=$(grep -o '<mediatype>[^<]*</mediatype>' "$metainfo" | sed 's/<[^>]*>//g' | sort)
listed=$(listed_types "$resources/mime-types.txt")
[[ $provided == "$listed" ]] ||
    fail "mediatypes differ from mime-types.txt:"$'\n'"$(diff <(echo "$listed") <(echo "$provided"))"
grep -q '<launchable type="desktop-id">quillon.desktop</launchable>' "$metainfo" ||
    fail "the launchable is not quillon.desktop"
grep -q '<id>org.brindlecot.Quillon</id>' "$metainfo" || fail "the id is not org.brindlecot.Quillon"

finish
