#!/bin/sh
# Builds the libFuzzer targets with clang into the directory given (default
# build-fuzz). The main build does not need clang.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I$root -I$here"
sources="$root/cvars/Trie.cpp $root/cvars/CVar.cpp $root/cvars/CVarFile.cpp $root/cvars/SafeFile.cpp $root/cvars/XmlScan.cpp"
for target in read_cvars from_text xml_scan; do
    clang++ $flags "$here/fuzz_$target.cpp" $sources -ltinyxml -o "$out/fuzz_$target"
done
