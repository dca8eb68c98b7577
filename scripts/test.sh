#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and tests every
# configuration the plug-in ships in:
#   qt4         Qt 4.8, x86-64: the host's own toolkit
#   qt4-i386    Qt 4.8, 32-bit x86: the delivered build, with its tarball test
#   qt5         Qt 5, x86-64, Release; with the Debian package test
#   sanitizers  Qt 5 under AddressSanitizer + UndefinedBehaviorSanitizer (clang),
#               with a short libFuzzer run
#   tsan        Qt 5 under ThreadSanitizer (clang): the thread and lifecycle tests,
#               and issn serve answering title queries from many threads
#   qt6         Qt 6, x86-64
#   i386        Qt 5, 32-bit x86
# Usage: scripts/test.sh [CONFIGURATION...]   (default: all of them)
# Build trees go to build/ci/<configuration> (CI_BUILD_DIR overrides build/ci).
# Qt 4.8 is found through QT4_QMAKE (x86-64) and QT4_QMAKE_I386 when set,
# else as ../shared/qt4/<arch>/bin/qmake beside the checkout. Without one,
# its configuration is reported as skipped, except in CI (CI=true) or where
# ../shared is beside the checkout: there the delivered build must be tested,
# and a missing Qt 4.8 fails the run.
# JOBS sets how many build and test jobs run at once (default: nproc).
# Exits non-zero when any configuration fails to configure, to build or to
# pass its tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="${CI_BUILD_DIR:-$root/build/ci}"
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: JOBS must be a positive whole number, not '$jobs'" >&2; exit 2; }
configurations=("$@")
[ ${#configurations[@]} -gt 0 ] || configurations=(qt4 qt4-i386 qt5 sanitizers tsan qt6 i386)

summaries=()
passed=0
failed=0
overall=0

# A configuration that could not be tested counts as one failure.
fail_configuration() {
    summaries+=("$1: $2")
    failed=$((failed + 1))
    overall=1
}

# run_configuration NAME TEST_REGEX CMAKE_ARGS...: configure, build and test
# NAME, remembering its summary line.
run_configuration() {
    local name="$1" tests="$2"
    shift 2
    local build="$builds/$name"
    echo "=== $name: configure"
    if ! cmake -S "$root" -B "$build" -DISSN_WARNINGS_AS_ERRORS=ON "$@" >"$build.configure.log" 2>&1; then
        cat "$build.configure.log"
        fail_configuration "$name" "configure failed (log: $build.configure.log)"
        return
    fi
    echo "=== $name: build"
    if ! cmake --build "$build" -j "$jobs"; then
        fail_configuration "$name" "build failed"
        return
    fi
    echo "=== $name: test"
    local status=0
    (cd "$build" && ctest --output-on-failure -j "$jobs" ${tests:+-R "$tests"}) | tee "$build.ctest.log" ||
        status=1
    local line
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$build.ctest.log" | tail -1)"
    if [[ "$line" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        summaries+=("$name: $line")
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
        [ "${BASH_REMATCH[2]}" -gt 0 ] || status=1
    else
        summaries+=("$name: no test summary")
        failed=$((failed + 1))
        status=1
    fi
    [ $status -eq 0 ] || overall=1
}

# qt4_qmake VARIABLE ARCH: the Qt 4.8 qmake to use, or nothing.
qt4_qmake() {
    local chosen="${!1:-}"
    if [ -n "$chosen" ]; then
        echo "$chosen"
    elif [ -x "$root/../shared/qt4/$2/bin/qmake" ]; then
        echo "$(cd "$root/../shared/qt4/$2/bin" && pwd)/qmake"
    fi
}

# run_qt4_configuration NAME VARIABLE ARCH CMAKE_ARGS...
run_qt4_configuration() {
    local name="$1" variable="$2" arch="$3"
    shift 3
    local qmake
    qmake="$(qt4_qmake "$variable" "$arch")"
    if [ -z "$qmake" ] && { [ "${CI:-}" = true ] || [ -d "$root/../shared" ]; }; then
        fail_configuration "$name" "no Qt 4.8: $variable is not set and there is no ../shared/qt4/$arch/bin/qmake beside the checkout (in CI, or with ../shared present, the Qt 4.8 build cannot be skipped)"
        echo "=== $name: no Qt 4.8 found: failed"
        return
    fi
    if [ -z "$qmake" ]; then
        summaries+=("$name: skipped (no Qt 4.8: $variable is not set and there is no ../shared/qt4/$arch/bin/qmake beside the checkout)")
        echo "=== $name: skipped, no Qt 4.8 found"
        return
    fi
    if [ ! -x "$qmake" ]; then
        fail_configuration "$name" "$variable=$qmake is not an executable qmake"
        return
    fi
    run_configuration "$name" "" -DQT_MAJOR_VERSION=4 -DQT_QMAKE_EXECUTABLE="$qmake" "$@"
}

mkdir -p "$builds"
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/debian-packages-test.txt"
# axe-core for the page's accessibility check, at the version the lock file
# pins (tests/serve/package-lock.json).
if [ ! -f "$root/tests/serve/node_modules/axe-core/axe.min.js" ]; then
    (cd "$root/tests/serve" && npm ci --no-audit --no-fund --silent) \
        || echo "test.sh: npm ci in tests/serve failed: the page's check will be skipped" >&2
fi
start=$SECONDS
for configuration in "${configurations[@]}"; do
    case "$configuration" in
        qt4)
            run_qt4_configuration qt4 QT4_QMAKE x86_64 -DCMAKE_BUILD_TYPE=Release ;;
        qt4-i386)
            "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-qt4-i386.txt"
            run_qt4_configuration qt4-i386 QT4_QMAKE_I386 i386 -DCMAKE_BUILD_TYPE=Release \
                -DISSN_TEST_QT4_TARBALL=ON -DISSN_BUILD_BENCHMARKS=ON \
                -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" ;;
        qt5)
            run_configuration qt5 "" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
                -DISSN_TEST_PACKAGE=ON ;;
        sanitizers)
            run_configuration sanitizers "" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DISSN_SANITIZE=address,undefined -DISSN_BUILD_FUZZER=ON -DISSN_BUILD_BENCHMARKS=OFF ;;
        tsan)
            run_configuration tsan "^(tst_(threads|lifecycle|lifecycle_default_hints|pluginshell|issnrules)|serve_titles)$" \
                -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DISSN_SANITIZE=thread -DISSN_BUILD_BENCHMARKS=OFF ;;
        qt6)
            "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-qt6.txt"
            run_configuration qt6 "" -DCMAKE_BUILD_TYPE=Release -DQT_MAJOR_VERSION=6 ;;
        i386)
            "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-i386.txt"
            run_configuration i386 "" -DCMAKE_BUILD_TYPE=Release -DISSN_BUILD_BENCHMARKS=ON \
                -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" ;;
        *)
            echo "test.sh: unknown configuration '$configuration'" >&2
            exit 2 ;;
    esac
done

echo "=== summary ($((SECONDS - start)) s)"
printf '%s\n' "${summaries[@]}"
echo "total: $passed passed, $failed failed"
exit $overall
