#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, shows its control
# data, unpacks it into a scratch root and runs the unpacked issn against the
# unpacked plug-in. Usage: check_package.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb="$(ls "$scratch"/out/*.deb)"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb" | awk '{ print $6 }'
dpkg-deb -x "$deb" "$scratch/root"

tool="$(find "$scratch/root" -path '*/bin/issn' -type f)"
plugin="$(find "$scratch/root" -name libissnvalidator.so -type f)"
header="$(find "$scratch/root" -name dadvalidatorplugin.h -type f)"
[ -n "$tool" ] && [ -n "$plugin" ] && [ -n "$header" ] || { echo "package lacks the tool, the plug-in or the header"; exit 1; }
file -L "$plugin"

answer="$("$tool" fix "0028-960")"
echo "unpacked issn fix 0028-960: $answer"
[ "$answer" = "0028-9604" ]
"$tool" info | grep -q "^plug-in: $plugin\$" || { echo "the unpacked issn did not load the unpacked plug-in"; "$tool" info; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
case "$depends" in
    *libqt5core5a*|*libqt6core6*) ;;
    *) echo "Depends lacks Qt: $depends"; exit 1 ;;
esac
echo "package ok: $(basename "$deb")"
