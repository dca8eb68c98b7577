#!/usr/bin/env bash
# The host's own copy of the interface (tests/host/) declares the same
# operations, with the same signatures, in the same order, and binds the same
# identifier as the published header (plugin-interface/).
# Usage: check_interface_copies.sh PUBLISHED_HEADER HOST_COPY
set -euo pipefail
declarations() {
    grep -E '^\s*virtual ' "$1" | sed -E 's/^\s+//; s/\s+/ /g'
}
identifier() {
    grep -ho '"Corvilane\.[^"]*"' "$1" | sort -u
}
if ! diff <(declarations "$1") <(declarations "$2"); then
    echo "the host's copy of the interface differs from the published one (above)"
    exit 1
fi
if [ "$(identifier "$1")" != "$(identifier "$2")" ] || [ -z "$(identifier "$1")" ]; then
    echo "the interface identifiers differ: $(identifier "$1") / $(identifier "$2")"
    exit 1
fi
echo "$(declarations "$1" | wc -l) operations, identifier $(identifier "$1"): the same in both"
