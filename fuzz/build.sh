#!/bin/sh
# Builds the libFuzzer targets with clang into the directory given (default
# build-fuzz). The main build does not need clang. Every fuzz_<name>.cpp here
# is a target, built with every source of cvars/ into <dir>/fuzz_<name>; a
# fuzz_console_<name>.cpp also gets the console's sources (not its input
# adapters, every *Input.cpp, nor the X11 clipboard) and their system libraries;
# a fuzz_rcon_<name>.cpp gets the remote console's packet format alone.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out/include/console"
# The version header CMake makes from the project's version.
version=$(sed -n 's/^project(terrainview VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
major=${version%%.*}
minor=${version#*.}
patch=${minor#*.}
minor=${minor%%.*}
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/" -e "s/@PROJECT_VERSION_MINOR@/$minor/" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/" -e "s/@PROJECT_VERSION@/$version/" \
    "$root/cmake/DropConsoleVersion.h.in" >"$out/include/console/DropConsoleVersion.h"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I$root -I$here -I$out/include"
sources=$(echo "$root"/cvars/*.cpp)
console=$(ls "$root"/console/*.cpp | grep -v -e "Input\.cpp$" -e X11Clipboard.cpp)
for file in "$here"/fuzz_*.cpp; do
    case $(basename "$file") in
    fuzz_console_*)
        clang++ $flags "$file" $sources $console -ltinyxml -lGL -o "$out/$(basename "$file" .cpp)" ;;
    fuzz_rcon_*)
        clang++ $flags "$file" "$root/console/RconPacket.cpp" -o "$out/$(basename "$file" .cpp)" ;;
    *)
        clang++ $flags "$file" $sources -ltinyxml -o "$out/$(basename "$file" .cpp)" ;;
    esac
done
