#!/usr/bin/env bash
# cmake --install puts the programs, the man pages and the bash completion
# where man(1) and bash-completion look for them under the prefix.
#
# usage: install-test.sh CMAKE BUILD_DIR GUI(0|1)
set -uo pipefail

cmake=$1
build=$2
gui=$3
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install failed" >&2; exit 1; }

expected=(bin/quillon-cli share/man/man1/quillon-cli.1 share/bash-completion/completions/quillon-cli
          share/thumbnailers/quillon.thumbnailer)
((gui)) && expected+=(bin/quillon share/man/man1/quillon.1)
for file in "${expected[@]}"; do
    [[ -s $prefix/$file ]] || fail "$file is not installed"
done

# bash-completion loads completions/NAME when NAME is first completed, so
# the file must set up that very command.
completion=$prefix/share/bash-completion/completions/quillon-cli
if [[ -s $completion ]]; then
    declared=$(bash -c 'source "$1" && complete -p quillon-cli' _ "$completion" 2>&1)
    [[ $declared == *quillon-cli ]] || fail "the installed completion does not set up quillon-cli: $declared"
fi

# man finds the page by name through MANPATH, as after a real install.
if command -v man >/dev/null && [[ -s $prefix/share/man/man1/quillon-cli.1 ]]; then
    MANPATH=$prefix/share/man man -w quillon-cli >/dev/null 2>&1 || fail "man -w quillon-cli finds no page under the prefix"
fi

if ((failures > 0)); then
    find "$prefix" -type f | sed "s|^$prefix/||" >&2
    exit 1
fi
echo "installed: ${expected[*]}"
