#!/usr/bin/env bash
# quillon-mime.xml, in a MIME database built with the stock
# freedesktop.org.xml the way update-mime-database builds the system's,
# names the right type for a sample of every family, by name and, where
# the family has a signature, by content alone; and takes nothing from the
# types other programs own (TIFF, BMP, raw Group 3).
#
# usage: mime-types-test.sh RESOURCES_DIR SAMPLES_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"

resources=$1
samples=$2
stock=/usr/share/mime/packages/freedesktop.org.xml

need_tool update-mime-database shared-mime-info
need_tool xdg-mime xdg-utils
# Without a desktop environment xdg-mime asks mimetype, which reads the
# database; without it, it falls back to file(1), which does not.
need_tool mimetype libfile-mimeinfo-perl
need_tool xmllint libxml2-utils
[[ -f $stock ]] || { echo "$stock is missing (Debian: shared-mime-info)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/share/mime/packages" "$scratch/home" "$scratch/files"
cp "$stock" "$scratch/share/mime/packages/"
cp "$resources/quillon-mime.xml" "$scratch/share/mime/packages/quillon.xml"
export XDG_DATA_DIRS=$scratch/share XDG_DATA_HOME=$scratch/home

xmllint --noout "$resources/quillon-mime.xml" || fail "quillon-mime.xml is not well-formed XML"
# Any remark at all (an unknown element, a bad magic value) is a fault.
remarks=$(update-mime-database "$scratch/share/mime" 2>&1) || fail "update-mime-database failed"
[[ -z $remarks ]] || fail "update-mime-database remarks:"$'\n'"$remarks"

# Every type the file defines is in the list the other parts read, and
# every icon it names is the type's own name, as icon themes look it up.
defined=$(grep -o '<mime-type type="[^"]*"' "$resources/quillon-mime.xml" | cut -d'"' -f2 | sort)
listed=$(listed_types "$resources/mime-types.txt")
missing=$(comm -23 <(echo "$defined") <(echo "$listed"))
[[ -z $missing ]] || fail "defined but not in mime-types.txt: $missing"
for type in $defined; do
    grep -q "<icon name=\"${type/\//-}\"/>" "$resources/quillon-mime.xml" || fail "$type names no icon ${type/\//-}"
    # Never a type the stock file already defines.
    grep -q "<mime-type type=\"$type\"" "$stock" && fail "$type is a stock type, redefined"
done

# sample : type by name : type by content alone (- where the family has
# no signature of its own: raw data, IG4's trailer, a TIFF file).
cases=(
    "test-page-2pages.apf:image/x-apf:image/x-apf"
    "test-page-2pages.bfx:image/x-bitware-fax:image/x-bitware-fax"
    "test-page-imagemagick.cal:image/x-cals:image/x-cals"
    "test-page-2pages.dcx:image/x-dcx:image/x-dcx"
    "test-page-2pages-kofax.ds:image/x-kofax-ds:image/x-kofax-ds"
    "test-page-xerox.ed:image/x-xerox-edmics:image/x-xerox-edmics"
    "test-page-faxwizard.fmf:image/x-faxwizard:image/x-faxwizard"
    "test-page-2pages.fxs:image/x-winfax:image/x-winfax"
    "test-page-3pages.g3f:image/x-digifax:image/x-digifax"
    "test-page-strips.ig4:image/x-ig4:-"
    "test-page-2pages.qfx:image/x-quicklink:image/x-quicklink"
    "test-page-zetafax.g3n:image/x-zetafax:image/tiff"
    "test-page-2pages.qln:image/x-qln-fax:image/x-qln-fax"
    "test-page-normal.g4:application/x-quillon-fax:-"
    "test-page-fine.g3:image/g3fax:-"
    "test-page-3pages-g4.tif:image/tiff:image/tiff"
    "test-page-imagemagick.bmp:image/bmp:image/bmp"
)

# An AWD file is an OLE compound file; its header is enough for the type.
printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' >"$scratch/files/fax.awd"
head -c 504 /dev/zero >>"$scratch/files/fax.awd"

# xdg-mime's own way without a desktop (mimetype), and GNOME's (gio),
# when gio is there.
backends=(generic)
command -v gio >/dev/null && backends+=(GNOME)

query() {
    local backend=$1 file=$2
    if [[ $backend == generic ]]; then
        env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION xdg-mime query filetype "$file" 2>&1
    else
        XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$file" 2>&1
    fi
}

expect() {
    local backend=$1 file=$2 want=$3 how=$4
    local got
    got=$(query "$backend" "$file")
    [[ $got == "$want" ]] || fail "$backend: ${file##*/} $how is '$got', not $want"
}

for backend in "${backends[@]}"; do
    for entry in "${cases[@]}"; do
        IFS=: read -r sample by_name by_content <<<"$entry"
        [[ -f $samples/$sample ]] || { fail "sample $sample is missing"; continue; }
        expect "$backend" "$samples/$sample" "$by_name" "by name"
        if [[ $by_content != - ]]; then
            bare=$scratch/files/${sample//./-}
            cp "$samples/$sample" "$bare"
            expect "$backend" "$bare" "$by_content" "by content"
        fi
    done
    expect "$backend" "$scratch/files/fax.awd" image/x-awd "by name"
done

# Zetafax is TIFF underneath, so programs that take TIFF are offered it.
grep -q "^image/x-zetafax image/tiff$" "$scratch/share/mime/subclasses" ||
    fail "image/x-zetafax is not a sub-class of image/tiff"
grep -q "^image/x-awd application/x-ole-storage$" "$scratch/share/mime/subclasses" ||
    fail "image/x-awd is not a sub-class of application/x-ole-storage"

finish
