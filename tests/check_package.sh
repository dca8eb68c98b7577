#!/usr/bin/env bash
# Builds the Debian packages from a configured build tree and holds them to
# what Debian and their users expect: lintian reports no errors; each shows
# its control data; unpacked together into a scratch root, the unpacked issn
# loads the unpacked plug-in, and examples/host builds against the unpacked
# -dev package alone.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR [CMAKE_ARGS for the example...]
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
shift 2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
status=0
for package in libissnvalidator libissnvalidator-dev issn-tools; do
    deb="$(ls "$scratch"/out/${package}_*.deb 2>/dev/null || true)"
    [ -n "$deb" ] || { echo "no package $package"; ls "$scratch/out"; exit 1; }
    echo "=== $(basename "$deb")"
    dpkg-deb -I "$deb"
    dpkg-deb -c "$deb" | awk '{ print $6 }'
    echo "--- lintian"
    lintian --tag-display-limit 0 "$deb" | tee "$scratch/lintian.txt" || true
    if grep -q '^E: ' "$scratch/lintian.txt"; then
        echo "lintian reports errors for $package"
        status=1
    fi
    dpkg-deb -x "$deb" "$scratch/root"
done
[ $status -eq 0 ] || exit 1

depends() { dpkg-deb -f "$scratch/out/$1"_*.deb Depends; }
case "$(depends libissnvalidator)" in
    *libqt5core5a*|*libqt6core6*) ;;
    *) echo "libissnvalidator does not depend on Qt: $(depends libissnvalidator)"; exit 1 ;;
esac
for package in libissnvalidator-dev issn-tools; do
    case "$(depends $package)" in
        *"libissnvalidator (= "*) ;;
        *) echo "$package does not depend on libissnvalidator: $(depends $package)"; exit 1 ;;
    esac
done

root="$scratch/root"
[ -z "$(find "$root" -path '*/usr/local*' -print -quit)" ] || { echo "files under /usr/local"; exit 1; }
tool="$root/usr/bin/issn"
plugin="$(find "$root/usr/lib" -name libissnvalidator.so -type f)"
answer="$("$tool" fix "0028-960")"
echo "unpacked issn fix 0028-960: $answer"
[ "$answer" = "0028-9604" ]
"$tool" info | grep -q "^plug-in: $plugin\$" || { echo "the unpacked issn did not load the unpacked plug-in"; "$tool" info; exit 1; }
# The tool's modules and issn serve's program come with it, where they
# were built, and the unpacked issn finds the unpacked ones.
shipped() { [ -n "$(find "$root/usr/lib" -name "$1" -type f -print -quit)" ]; }
if [ -e "$build/tool-modules/issn_zip.so" ]; then
    shipped issn_zip.so || { echo "issn-tools lacks the zip module"; exit 1; }
    table="$source/tests/fixtures/issnl/issnltables.zip"
    [ "$("$tool" --table "$table" link 0028-0836)" = "$("$build/bin/issn" --table "$table" link 0028-0836)" ] ||
        { echo "the unpacked issn does not read a zipped table as the built one does"; exit 1; }
fi
if [ -e "$build/tool-modules/issn_marc8.so" ]; then
    shipped issn_marc8.so || { echo "issn-tools lacks the MARC-8 module"; exit 1; }
    "$tool" --quiet marc "$source/tests/fixtures/serials.xml" >"$scratch/marc.out" 2>"$scratch/marc.err" ||
        [ $? -eq 1 ] || { cat "$scratch/marc.err"; exit 1; }
    [ -s "$scratch/marc.out" ] || { echo "the unpacked issn marc wrote nothing"; exit 1; }
fi
if [ -e "$build/tool-modules/issn-serve" ]; then
    shipped issn-serve || { echo "issn-tools lacks issn serve's program"; exit 1; }
    # With a zipped table, which issn serve's program reads with the module
    # beside it.
    table="$source/tests/fixtures/issnl/issnltables.zip"
    "$tool" serve --port 0 --table "$table" 2>"$scratch/serve.err" &
    server=$!
    for _ in $(seq 100); do grep -q "serving http://127.0.0.1:" "$scratch/serve.err" && break; sleep 0.1; done
    kill $server
    wait $server || true
    grep -q "serving http://127.0.0.1:" "$scratch/serve.err" ||
        { echo "the unpacked issn serve did not start:"; cat "$scratch/serve.err"; exit 1; }
fi
echo "unpacked issn: its modules and issn serve's program ok"
[ -f "$root/usr/share/man/man1/issn.1.gz" ] && [ -f "$root/usr/share/bash-completion/completions/issn" ] ||
    { echo "issn-tools lacks the man page or the bash completion"; exit 1; }

cmake -S "$source/examples/host" -B "$scratch/host" -DCMAKE_PREFIX_PATH="$root/usr" "$@" \
    >"$scratch/host.log" 2>&1 && cmake --build "$scratch/host" >>"$scratch/host.log" 2>&1 ||
    { cat "$scratch/host.log"; exit 1; }
echo "examples/host built against the unpacked libissnvalidator-dev prints: $("$scratch/host/issnhost")"
[ "$("$scratch/host/issnhost")" = "00289604" ]
echo "packages ok"
