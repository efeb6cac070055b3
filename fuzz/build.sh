#!/bin/sh
# Builds the libFuzzer targets with clang into the directory given (default
# build-fuzz). The main build does not need clang. Every fuzz_<name>.cpp here
# is a target, built with every source of cvars/ into <dir>/fuzz_<name>; a
# fuzz_console_<name>.cpp also gets the console's sources (not its input
# adapters) and their system libraries.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I$root -I$here"
sources=$(echo "$root"/cvars/*.cpp)
console=$(ls "$root"/console/*.cpp | grep -v -e SDLInput.cpp -e GLUTInput.cpp)
for file in "$here"/fuzz_*.cpp; do
    case $(basename "$file") in
    fuzz_console_*)
        clang++ $flags "$file" $sources $console -ltinyxml -lGL -lX11 -o "$out/$(basename "$file" .cpp)" ;;
    *)
        clang++ $flags "$file" $sources -ltinyxml -o "$out/$(basename "$file" .cpp)" ;;
    esac
done
