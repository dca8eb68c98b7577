#!/usr/bin/env bash
# Installs the built project into a scratch prefix, moves the installed tree
# elsewhere (nothing may point back at where it was installed), then builds
# examples/host against that tree alone with find_package(ISSNValidator),
# runs it, and asks pkg-config the same questions.
# Usage: check_example_host.sh BUILD_DIR SOURCE_DIR [CMAKE_ARGS...]
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
shift 2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/installed" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; exit 1; }
mv "$scratch/installed" "$scratch/moved"
prefix="$scratch/moved"

cmake -S "$source/examples/host" -B "$scratch/host" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
cmake --build "$scratch/host" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
answer="$("$scratch/host/issnhost")"
echo "find_package host prints: $answer"
[ "$answer" = "00289604" ]

pc_dir="$(dirname "$(find "$prefix" -name issnvalidator.pc)")"
cflags="$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags issnvalidator | xargs)"
plugin="$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=plugin issnvalidator)"
plugindir="$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=plugindir issnvalidator)"
echo "pkg-config --cflags: $cflags"
echo "pkg-config --variable=plugindir: $plugindir"
echo "pkg-config --variable=plugin: $plugin"
[ -f "${cflags#-I}/dadvalidatorplugin.h" ] || { echo "--cflags does not name the header's folder"; exit 1; }
[ -f "$plugin" ] && [ "$(dirname "$plugin")" -ef "$plugindir" ] ||
    { echo "plugin and plugindir do not name the installed plug-in"; exit 1; }
echo "example host ok"
