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

# A host of another Qt is refused when it configures, whether it names its
# Qt as a component or has only found that Qt's core target.
config="$(find "$prefix" -name ISSNValidatorConfig.cmake)"
built_for="$(sed -n 's/^set(ISSNValidator_QT_MAJOR_VERSION \([0-9]*\))$/\1/p' "$config")"
other=$((built_for == 6 ? 5 : 6))
mkdir "$scratch/other"
for way in component target; do
    if [ $way = component ]; then
        find="find_package(ISSNValidator 1.0 REQUIRED COMPONENTS Qt$other)"
    else
        find="add_library(Qt$other::Core INTERFACE IMPORTED)
find_package(ISSNValidator 1.0 REQUIRED)"
    fi
    printf 'cmake_minimum_required(VERSION 3.16)\nproject(otherqt NONE)\n%s\n' "$find" \
        >"$scratch/other/CMakeLists.txt"
    if cmake -S "$scratch/other" -B "$scratch/other/build-$way" -DISSNValidator_DIR="$(dirname "$config")" \
        >"$scratch/other.log" 2>&1; then
        echo "a Qt $other host ($way) was not refused a plug-in built for Qt $built_for"
        exit 1
    fi
    # (CMake wraps the message: read it as one line.)
    tr -s ' \n' '  ' <"$scratch/other.log" | grep -q "built for Qt $built_for, and this host uses Qt $other" ||
        { cat "$scratch/other.log"; exit 1; }
    echo "Qt $other host ($way): refused at configure time"
done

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
