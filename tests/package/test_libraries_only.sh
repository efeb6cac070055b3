#!/usr/bin/env bash
# The console libraries built and installed alone, on a machine as if it had
# no SDL, GoogleTest or Google Benchmark: what gets installed, and a GLUT
# program building against it while asking for the SDL part fails cleanly.
#   test_libraries_only.sh SOURCE_DIR
SRC=$(readlink -f "${1:?usage: $0 source-dir}")
source "$SRC/tests/e2e/lib.sh" /dev/null

# pkg-config sees no .pc files at all, so SDL is not found.
mkdir "$WORK/no-pc"
export PKG_CONFIG_LIBDIR=$WORK/no-pc PKG_CONFIG_PATH=
cmake -S "$SRC" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release -DTERRAINVIEW_LIBRARIES_ONLY=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      >"$WORK/configure.log" 2>&1 || fail "configure: $(cat "$WORK/configure.log")"
cmake --build "$WORK/build" -j2 >"$WORK/build.log" 2>&1 || fail "build: $(cat "$WORK/build.log")"
cmake --install "$WORK/build" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    fail "install: $(cat "$WORK/install.log")"

expected="include/console/DropConsole.h
include/console/GLUTInput.h
include/console/Stopwatch.h
include/cvars/CVar.h
include/cvars/CVarFile.h
include/cvars/Trie.h
lib/cmake/DropConsole/DropConsoleConfig.cmake
lib/cmake/DropConsole/DropConsoleConfigVersion.cmake
lib/cmake/DropConsole/DropConsoleDependencies.cmake
lib/cmake/DropConsole/DropConsoleTargets-release.cmake
lib/cmake/DropConsole/DropConsoleTargets.cmake
lib/libdropconsole_console.a
lib/libdropconsole_cvars.a
lib/libdropconsole_glut_input.a
lib/pkgconfig/dropconsole-glut.pc
lib/pkgconfig/dropconsole.pc"
installed=$(cd "$WORK/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed"
[ ! -e "$WORK/build/terrainview" ] && [ ! -d "$WORK/build/tests" ] || fail "viewer or tests built"

unset PKG_CONFIG_LIBDIR
cmake -S "$SRC/examples/glut" -B "$WORK/glut" -DCMAKE_PREFIX_PATH="$WORK/prefix" \
      >"$WORK/glut.log" 2>&1 || fail "GLUT example: $(cat "$WORK/glut.log")"
cmake --build "$WORK/glut" >>"$WORK/glut.log" 2>&1 || fail "GLUT example: $(cat "$WORK/glut.log")"
export PKG_CONFIG_LIBDIR=$WORK/no-pc
if cmake -S "$SRC/examples/sdl" -B "$WORK/sdl" -DCMAKE_PREFIX_PATH="$WORK/prefix" >"$WORK/sdl.log" 2>&1; then
    fail "the SDL example configured without the SDL part"
fi
grep -q "DropConsole has no component sdl_input" "$WORK/sdl.log" || fail "SDL example: $(cat "$WORK/sdl.log")"
echo "PASS libraries only"
