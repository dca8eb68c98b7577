#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the plug-in and the issn tool
# (once; later calls only rebuild what changed) and runs issn with the given
# arguments. Example: scripts/issn.sh fix "ISSN 0028-960"
# BUILD_DIR sets the build tree (default: build/release); JOBS sets how many
# build jobs run at once (default: nproc).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
log="$build/setup.log"
tool="$build/bin/issn"
plugin="$build/plugins/libissnvalidator.so"

# Nothing that goes into the tool or the plug-in is newer than they are: run
# it at once, without the package check and the build system's own.
if [ -x "$tool" ] && [ -f "$plugin" ] && [ -f "$build/setup.done" ] &&
   [ -z "$(find "$root/CMakeLists.txt" "$root/cmake" "$root/plugin-interface" "$root/issn-validator" \
               "$root/tools" "$root/scripts/debian-packages.txt" -newer "$build/setup.done" -print -quit)" ]; then
    exec "$tool" "$@"
fi

jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "issn.sh: JOBS must be a positive whole number, not '$jobs'" >&2; exit 2; }
"$root/scripts/install-deps.sh"
mkdir -p "$build"
rm -f "$build/setup.done"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DISSN_BUILD_TESTS=OFF \
           -DISSN_BUILD_BENCHMARKS=OFF &&
       cmake --build "$build" -j "$jobs" --target issn issnvalidator; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "issn.sh: the build failed; the log above is also in $log" >&2
    exit 2
fi
touch "$build/setup.done"
exec "$tool" "$@"
