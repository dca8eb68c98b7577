#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the plug-in and the issn tool
# (once; later calls only rebuild what changed) and runs issn with the given
# arguments. Example: scripts/issn.sh fix "ISSN 0028-960"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
log="$build/setup.log"

"$root/scripts/install-deps.sh"
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DISSN_BUILD_TESTS=OFF \
           -DISSN_BUILD_BENCHMARKS=OFF &&
       cmake --build "$build" -j "$(nproc)" --target issn issnvalidator; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "issn.sh: the build failed; the log above is also in $log" >&2
    exit 2
fi
exec "$build/bin/issn" "$@"
