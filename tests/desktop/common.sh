# Helpers shared by the desktop integration tests (sourced, not run).
# A missing tool skips a test (77) unless QUILLON_REQUIRE_JUDGES is set,
# as CI sets it, where a missing tool is a failure.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need_tool() {
    local tool=$1 package=$2
    command -v "$tool" >/dev/null && return 0
    echo "$tool is not installed (Debian: $package)" >&2
    [[ -n ${QUILLON_REQUIRE_JUDGES:-} ]] && exit 1
    exit 77
}

# The MIME types of resources/mime-types.txt, sorted, one a line.
listed_types() {
    grep -v '^#' "$1" | grep -v '^[[:space:]]*$' | sort
}

finish() {
    if ((failures > 0)); then
        echo "$failures failure(s)" >&2
        exit 1
    fi
    echo "ok"
    exit 0
}
