#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and tests every
# configuration the plug-in ships in:
#   qt5         Qt 5, x86-64, Release; with the Debian package test
#   sanitizers  Qt 5 under AddressSanitizer + UndefinedBehaviorSanitizer (clang),
#               with a short libFuzzer run
#   tsan        Qt 5 under ThreadSanitizer (clang): the thread and lifecycle tests
#   qt6         Qt 6, x86-64
#   i386        Qt 5, 32-bit x86
# Usage: scripts/test.sh [CONFIGURATION...]   (default: all of them)
# Build trees go to build/ci/<configuration> (BUILD_DIR overrides build/ci).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="${BUILD_DIR:-$root/build/ci}"
jobs="$(nproc)"
configurations=("$@")
[ ${#configurations[@]} -gt 0 ] || configurations=(qt5 sanitizers tsan qt6 i386)

summaries=()
passed=0
failed=0

# configure NAME CMAKE_ARGS...; then build and test it, remembering the summary.
run_configuration() {
    local name="$1"; shift
    local tests="$1"; shift
    local build="$builds/$name"
    echo "=== $name: configure and build"
    cmake -S "$root" -B "$build" -DISSN_WARNINGS_AS_ERRORS=ON "$@" >"$build.configure.log" 2>&1 ||
        { cat "$build.configure.log"; return 1; }
    cmake --build "$build" -j "$jobs"
    echo "=== $name: test"
    local status=0
    (cd "$build" && ctest --output-on-failure -j "$jobs" ${tests:+-R "$tests"}) | tee "$build.ctest.log" ||
        status=1
    local line
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$build.ctest.log" | tail -1)"
    summaries+=("$name: ${line:-no summary}")
    if [[ "$line" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    else
        failed=$((failed + 1))
    fi
    return $status
}

mkdir -p "$builds"
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/debian-packages-test.txt"
start=$SECONDS
overall=0
for configuration in "${configurations[@]}"; do
    case "$configuration" in
        qt5)
            run_configuration qt5 "" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
                -DISSN_TEST_PACKAGE=ON || overall=1 ;;
        sanitizers)
            run_configuration sanitizers "" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DISSN_SANITIZE=address,undefined -DISSN_BUILD_FUZZER=ON -DISSN_BUILD_BENCHMARKS=OFF ||
                overall=1 ;;
        tsan)
            run_configuration tsan "^tst_(threads|lifecycle|pluginshell|issnrules)$" \
                -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DISSN_SANITIZE=thread -DISSN_BUILD_BENCHMARKS=OFF || overall=1 ;;
        qt6)
            "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-qt6.txt"
            run_configuration qt6 "" -DCMAKE_BUILD_TYPE=Release -DQT_MAJOR_VERSION=6 || overall=1 ;;
        i386)
            "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-i386.txt"
            run_configuration i386 "" -DCMAKE_BUILD_TYPE=Release -DISSN_BUILD_BENCHMARKS=OFF \
                -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" || overall=1
            file -L "$builds/i386/plugins/libissnvalidator.so" ;;
        *)
            echo "test.sh: unknown configuration '$configuration'" >&2
            exit 2 ;;
    esac
done

echo "=== summary ($((SECONDS - start)) s)"
printf '%s\n' "${summaries[@]}"
echo "total: $passed passed, $failed failed"
exit $overall
