#!/usr/bin/env bash
# Makes the Qt 4.8 tarball from a configured build tree, unpacks it and loads
# the unpacked plug-in with the build's own issn tool; builds hosts against
# the unpacked tarball as its README-Qt4.8-host.txt says (qmake, and CMake's
# find_package) and runs them, unloading and reloading the plug-in; then
# shows what the plug-in needs of the system and holds it to what old hosts
# have.
# Usage: check_qt4_tarball.sh BUILD_DIR ISSN_TOOL QMAKE SOURCE_DIR [CMAKE_ARGS...]
set -euo pipefail
build="$(cd "$1" && pwd)"
tool="$2"
qmake="$3"
source="$(cd "$4" && pwd)"
shift 4
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G TGZ -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
tarball="$(ls "$scratch"/out/*.tar.gz)"
echo "tarball: $(basename "$tarball")"
case "$(basename "$tarball")" in
    issn-validator-*-qt4.8-i386.tar.gz|issn-validator-*-qt4.8-x86_64.tar.gz) ;;
    *) echo "unexpected tarball name"; exit 1 ;;
esac
tar -tzf "$tarball"
mkdir "$scratch/root"
tar -xzf "$tarball" -C "$scratch/root"
plugin="$(find "$scratch/root" -name libissnvalidator.so -type f)"
header="$(find "$scratch/root" -name dadvalidatorplugin.h -type f)"
readme="$(find "$scratch/root" -name 'README-Qt4.8-host.txt' -type f)"
[ -n "$plugin" ] && [ -n "$header" ] && [ -n "$readme" ] ||
    { echo "tarball lacks the plug-in, the header or the text for hosts"; exit 1; }
if find "$scratch/root" -name issn -type f | grep -q .; then
    echo "tarball holds the issn tool, which a host does not need"
    exit 1
fi
file -L "$plugin"

answer="$("$tool" --plugin "$plugin" fix "0028-960")"
echo "issn --plugin (unpacked) fix 0028-960: $answer"
[ "$answer" = "0028-9604" ]
"$tool" --plugin "$plugin" info | grep -qF "$plugin" ||
    { echo "issn did not load the unpacked plug-in"; "$tool" --plugin "$plugin" info; exit 1; }

# A host built with qmake from the five-line project file of the README,
# unloading the plug-in and asking for it again.
top="$(cd "$(dirname "$header")/../.." && pwd)"
mkdir "$scratch/qmake-host"
cp "$source/tests/qt4host/reloadhost.cpp" "$scratch/qmake-host/main.cpp"
cat >"$scratch/qmake-host/myhost.pro" <<PRO
TEMPLATE = app
TARGET = myhost
QT = core
INCLUDEPATH += $(dirname "$header")
SOURCES = main.cpp
PRO
(cd "$scratch/qmake-host" && "$qmake" myhost.pro && make) >"$scratch/qmake.log" 2>&1 ||
    { cat "$scratch/qmake.log"; exit 1; }
echo "qmake host, unloading and reloading the unpacked plug-in:"
"$scratch/qmake-host/myhost" "$plugin"

# examples/host built with CMake against the tarball's CMake package alone.
cmake -S "$source/examples/host" -B "$scratch/cmake-host" -DCMAKE_PREFIX_PATH="$top" \
    -DQT_MAJOR_VERSION=4 -DQT_QMAKE_EXECUTABLE="$qmake" "$@" >"$scratch/cmake.log" 2>&1 &&
    cmake --build "$scratch/cmake-host" >>"$scratch/cmake.log" 2>&1 ||
    { cat "$scratch/cmake.log"; exit 1; }
answer="$("$scratch/cmake-host/issnhost")"
echo "find_package host prints: $answer"
[ "$answer" = "00289604" ]
pc="$(find "$scratch/root" -name issnvalidator.pc)"
echo "pkg-config --cflags: $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags issnvalidator)"

# The libraries it needs: Qt's core and the C and C++ runtimes, nothing else.
needed="$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')"
echo "NEEDED: $needed"
for library in $needed; do
    case "$library" in
        libQtCore.so.4|libstdc++.so.6|libgcc_s.so.1|libc.so.6) ;;
        *) echo "the plug-in needs $library, which a Qt 4.8 host need not have"; exit 1 ;;
    esac
done

# The newest symbol versions it needs, which decide the oldest system that
# can load it.
newest() {
    objdump -T "$plugin" | grep -o "($1_[0-9.]*)" | tr -d '()' | sort -V | tail -1
}
glibc="$(newest GLIBC)"
glibcxx="$(newest GLIBCXX)"
echo "newest GLIBC: ${glibc:-none}; newest GLIBCXX: ${glibcxx:-none}"
case "$(file -L "$plugin")" in
    *"Intel 80386"*) glibc_limit=GLIBC_2.1.3 ;;
    *) glibc_limit=GLIBC_2.2.5 ;;
esac
not_newer() { # VERSION LIMIT
    [ -z "$1" ] || [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -1)" = "$2" ]
}
not_newer "$glibc" "$glibc_limit" || { echo "needs $glibc, newer than $glibc_limit"; exit 1; }
not_newer "$glibcxx" GLIBCXX_3.4 || { echo "needs $glibcxx, newer than GLIBCXX_3.4"; exit 1; }
echo "tarball ok"
