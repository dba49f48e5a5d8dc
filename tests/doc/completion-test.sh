#!/usr/bin/env bash
# The bash completion of quillon-cli, sourced into a plain bash without
# bash-completion: a table of command lines and the replies each must
# give, and a check that the completion offers every long option the
# tool's help prints and none that quillon-cli(1) does not know.
#
# usage: completion-test.sh COMPLETION QUILLON_CLI MAN_DIR
set -uo pipefail

# Absolute, as the cases run in a scratch folder.
completion=$(realpath "$1")
cli=$(realpath "$2")
man_dir=$(realpath "$3")
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion cannot be sourced" >&2; exit 1; }
[[ $(complete -p quillon-cli 2>/dev/null) == *_quillon_cli* ]] || fail "quillon-cli has no completion after sourcing"

# The replies, sorted, one line, for the words of a command line whose
# last word is being completed.
replies_for() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quillon_cli quillon-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# Files for the completions that filter by extension.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir pages
touch fax.tif SCAN.TIFF out.pdf page.png page.pbm notes.txt

# expected replies | the words, the last one being completed ("" for an
# empty word)
cases=(
    'convert decode encode help info render thumbnail|quillon-cli|'
    'convert|quillon-cli|con'
    '--help --version|quillon-cli|--'
    'convert decode encode info render thumbnail|quillon-cli|help|'
    '1024 128 256 512|quillon-cli|thumbnail|-s|'
    '--size --standard-widths-only|quillon-cli|thumbnail|--s'
    '--threshold --to --tree|quillon-cli|convert|--t'
    '- SCAN.TIFF fax.tif notes.txt out.pdf page.pbm page.png pages|quillon-cli|convert|--files-from|'
    'pages|quillon-cli|convert|--tree|'
    '--skip-existing --split --standard-widths-only|quillon-cli|convert|--s'
    '--all --aspect|quillon-cli|render|--a'
    'g3 g32d g4 mh mhw|quillon-cli|decode|--coding|'
    'g3 g32d|quillon-cli|encode|--coding|g3'
    'auto lsb msb|quillon-cli|info|--bit-order|'
    'lsb msb|quillon-cli|encode|--bit-order|'
    'pdf tiff|quillon-cli|convert|in/*|--to|'
    'pdf tiff|quillon-cli|convert|--format|'
    'pbm png|quillon-cli|render|--format|'
    'keep square|quillon-cli|render|--aspect|'
    '180 270 90|quillon-cli|render|--rotate|'
    '180 270 90|quillon-cli|convert|fax.tif|--rotate|'
    'keep square|quillon-cli|render|--aspect|=|'
    'square|quillon-cli|render|--aspect|=|s'
    '--to=pdf|quillon-cli|convert|--to=p'
    '|quillon-cli|render|--page|'
    '- SCAN.TIFF fax.tif out.pdf pages|quillon-cli|convert|fax.tif|-o|'
    '- page.pbm page.png pages|quillon-cli|render|fax.tif|-o|'
    'page.pbm page.png pages|quillon-cli|render|fax.tif|--output|p'
    '-opage.pbm -opage.png -opages|quillon-cli|render|fax.tif|-op'
    'page.pbm page.png pages|quillon-cli|encode|p'
    'SCAN.TIFF fax.tif notes.txt out.pdf page.pbm page.png pages|quillon-cli|info|'
)
for entry in "${cases[@]}"; do
    # read drops one empty field at the end: the "|" added keeps the
    # entry's own.
    IFS='|' read -r -a fields <<<"$entry|"
    expected=${fields[0]}
    words=("${fields[@]:1}")
    got=$(replies_for "${words[@]}")
    [[ $got == "$expected" ]] || fail "'${words[*]}': expected '$expected', got '$got'"
done

# Every long option the help prints is offered by some command.
help=$("$cli" --help 2>&1)
commands=$(grep -oE 'quillon-cli +[a-z]+' <<<"$help" | awk '{print $2}' | sort -u)
for command in $commands; do
    if command_help=$("$cli" help "$command" 2>&1); then help+=$'\n'"$command_help"; fi
done
offered=" --help --version "
for command in $commands; do offered+="$(_quillon_cli_options "$command") "; done
for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sed 's/-*$//' | sort -u); do
    [[ $offered == *" $option "* ]] || fail "the completion offers no $option"
done

# Every option offered is one that quillon-cli(1) describes, so that the
# completion offers nothing the tool does not take.
if command -v groff >/dev/null; then
    text=$(groff -man -Tascii -P-cbou -rLL=1000n "$man_dir/quillon-cli.1" 2>/dev/null)
    for option in $(tr ' ' '\n' <<<"$offered" | grep -- '^--' | sort -u); do
        grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
            fail "the completion offers $option, which quillon-cli.1 does not describe"
    done
fi

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "completion: ${#cases[@]} command lines complete as expected"
