#!/usr/bin/env bash
# Makes the Qt 4.8 tarball from a configured build tree, unpacks it and loads
# the unpacked plug-in with the build's own issn tool; then shows what the
# plug-in needs of the system and holds it to what old hosts have.
# Usage: check_qt4_tarball.sh BUILD_DIR ISSN_TOOL
set -euo pipefail
build="$(cd "$1" && pwd)"
tool="$2"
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
