#!/usr/bin/env bash
# The man pages format without a single groff warning, and quillon-cli(1)
# names every long option and command that quillon-cli's own help prints,
# so that the page cannot fall behind the code.
#
# usage: man-pages-test.sh QUILLON_CLI MAN_DIR
# Exits 77 (skipped) when groff is missing, unless QUILLON_REQUIRE_JUDGES
# is set.
set -uo pipefail

cli=$1
man_dir=$2
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! command -v groff >/dev/null; then
    echo "groff is not installed (Debian: groff-base)" >&2
    [[ -n ${QUILLON_REQUIRE_JUDGES:-} ]] && exit 1
    exit 77
fi

for page in "$man_dir/quillon-cli.1" "$man_dir/quillon.1"; do
    [[ -f $page ]] || { fail "$page is missing"; continue; }
    # -ww: every warning; CHECKSTYLE: the man macros' own checks of usage.
    warnings=$(groff -man -Tutf8 -ww -rCHECKSTYLE=3 -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns on $page:"$'\n'"$warnings"
done

# The page as plain text, lines long enough that no option is broken.
text=$(groff -man -Tascii -P-cbou -rLL=1000n "$man_dir/quillon-cli.1" 2>/dev/null)
[[ -n $text ]] || fail "quillon-cli.1 renders to nothing"

# The help of the whole tool and of each command, as far as it gives one.
help=$("$cli" --help 2>&1) || fail "quillon-cli --help exits with status $?"
[[ -n $help ]] || fail "quillon-cli --help prints nothing"
commands=$(grep -oE 'quillon-cli +[a-z]+' <<<"$help" | awk '{print $2}' | sort -u)
[[ -n $commands ]] || fail "no command found in quillon-cli --help"
for command in $commands; do
    if command_help=$("$cli" help "$command" 2>&1); then help+=$'\n'"$command_help"; fi
    if command_help=$("$cli" "$command" --help 2>&1); then help+=$'\n'"$command_help"; fi
done

options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sed 's/-*$//' | sort -u)
count=0
for option in $options; do
    count=$((count + 1))
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
        fail "quillon-cli.1 does not mention $option"
done
((count >= 10)) || fail "only $count long options found in quillon-cli --help"

# Each command is a tagged paragraph of the COMMANDS section.
section=$(awk '/^[A-Z]/ { inside = ($0 == "COMMANDS") } inside' <<<"$text")
for command in $commands; do
    grep -qE "^ {1,8}$command( |\$)" <<<"$section" || fail "quillon-cli.1 does not describe the command $command"
done

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "man pages format cleanly; quillon-cli.1 names all $count long options and every command"
