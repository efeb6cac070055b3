#!/usr/bin/env bash
# The console libraries built and installed alone, on a machine as if it had
# no SDL, GLUT, GoogleTest or Google Benchmark: what gets installed, a program
# that needs only find_package(DropConsole) and DropConsole::console, and a
# clean failure for a program that asks for an input adapter.
#   test_libraries_only.sh SOURCE_DIR
SRC=$(readlink -f "${1:?usage: $0 source-dir}")
source "$SRC/tests/e2e/lib.sh" /dev/null

# pkg-config sees no .pc files at all, so SDL is not found.
mkdir "$WORK/no-pc"
export PKG_CONFIG_LIBDIR=$WORK/no-pc PKG_CONFIG_PATH=
hide="-DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
cmake -S "$SRC" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release -DTERRAINVIEW_LIBRARIES_ONLY=ON $hide \
      >"$WORK/configure.log" 2>&1 || fail "configure: $(cat "$WORK/configure.log")"
cmake --build "$WORK/build" -j2 >"$WORK/build.log" 2>&1 || fail "build: $(cat "$WORK/build.log")"
cmake --install "$WORK/build" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    fail "install: $(cat "$WORK/install.log")"

expected="include/console/Bindings.h
include/console/DropConsole.h
include/console/Notify.h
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
lib/pkgconfig/dropconsole.pc"
installed=$(cd "$WORK/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed"
[ ! -e "$WORK/build/terrainview" ] && [ ! -d "$WORK/build/tests" ] || fail "viewer or tests built"

# A program without a window: a bounded variable set through the console.
mkdir "$WORK/app"
cat >"$WORK/app/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(app CXX)
find_package(DropConsole CONFIG REQUIRED)
add_executable(app main.cpp)
target_link_libraries(app PRIVATE DropConsole::console)
CMAKE
cat >"$WORK/app/main.cpp" <<'CPP'
#include <console/DropConsole.h>
#include <cstdio>
int main()
{
    DropConsole console;
    int& level = ConsoleVars::RegisterCVar<int>("level", 1, 0, 10, "Level");
    console.lineLeft = "level = 20";
    console.ExecuteCommandLine(true);
    for (auto line = console.lines.rbegin(); line != console.lines.rend(); ++line)
        if (line->display)
            std::puts(line->text.c_str());
    return level == 10 ? 0 : 1;
}
CPP
cmake -S "$WORK/app" -B "$WORK/app/build" -DCMAKE_PREFIX_PATH="$WORK/prefix" $hide \
      >"$WORK/app.log" 2>&1 || fail "program: $(cat "$WORK/app.log")"
cmake --build "$WORK/app/build" >>"$WORK/app.log" 2>&1 || fail "program: $(cat "$WORK/app.log")"
output=$(cd "$WORK" && "$WORK/app/build/app") || fail "program's exit status: $output"
[ "$output" = "level is bounded to [0, 10]: 20 clamped to 10
level = 10" ] || fail "program's output: $output"

for example in sdl glut; do
    if cmake -S "$SRC/examples/$example" -B "$WORK/$example" -DCMAKE_PREFIX_PATH="$WORK/prefix" \
             >"$WORK/$example.log" 2>&1; then
        fail "the $example example configured without its adapter"
    fi
    grep -q "DropConsole has no component ${example}_input" "$WORK/$example.log" ||
        fail "$example example: $(cat "$WORK/$example.log")"
done
echo "PASS libraries only"
