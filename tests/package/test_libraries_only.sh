#!/usr/bin/env bash
# The console libraries built and installed alone, on a machine as if it had
# no SDL, GLUT, Xlib, GoogleTest or Google Benchmark: what gets installed, a
# console core that never includes an X11 header nor calls Xlib, a program
# that needs only find_package(DropConsole) and DropConsole::console (and
# pkg-config's dropconsole), and a clean failure for a program that asks for
# an input adapter.
#   test_libraries_only.sh SOURCE_DIR
SRC=$(readlink -f "${1:?usage: $0 source-dir}")
source "$SRC/tests/e2e/lib.sh" /dev/null

# pkg-config sees no .pc files at all, so SDL is not found.
system_pc=$(pkg-config --variable pc_path pkg-config)
mkdir "$WORK/no-pc"
export PKG_CONFIG_LIBDIR=$WORK/no-pc PKG_CONFIG_PATH=
hide="-DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON"
cmake -S "$SRC" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release -DTERRAINVIEW_LIBRARIES_ONLY=ON $hide \
      >"$WORK/configure.log" 2>&1 || fail "configure: $(cat "$WORK/configure.log")"
cmake --build "$WORK/build" -j2 >"$WORK/build.log" 2>&1 || fail "build: $(cat "$WORK/build.log")"
cmake --install "$WORK/build" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    fail "install: $(cat "$WORK/install.log")"

expected="include/dropconsole/console/Bindings.h
include/dropconsole/console/DropConsole.h
include/dropconsole/console/DropConsoleVersion.h
include/dropconsole/console/Notify.h
include/dropconsole/console/RemoteConsole.h
include/dropconsole/console/Stopwatch.h
include/dropconsole/cvars/CVar.h
include/dropconsole/cvars/CVarFile.h
include/dropconsole/cvars/Numbers.h
include/dropconsole/cvars/Trie.h
lib/cmake/DropConsole/DropConsoleConfig.cmake
lib/cmake/DropConsole/DropConsoleConfigVersion.cmake
lib/cmake/DropConsole/DropConsoleTargets-release.cmake
lib/cmake/DropConsole/DropConsoleTargets.cmake
lib/cmake/DropConsole/DropConsoleTinyXML.cmake
lib/libdropconsole_console.a
lib/libdropconsole_cvars.a
lib/libdropconsole_rcon.a
lib/pkgconfig/dropconsole-rcon.pc
lib/pkgconfig/dropconsole.pc"
installed=$(cd "$WORK/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed"
[ ! -e "$WORK/build/terrainview" ] && [ ! -d "$WORK/build/tests" ] || fail "viewer or tests built"

# No window system in the core: no X11 header among the sources' dependencies
# (the compiler's own .d files) and no Xlib call in the libraries.
x11_headers=$(cat "$WORK"/build/console/CMakeFiles/console.dir/*.d "$WORK"/build/cvars/CMakeFiles/cvars.dir/*.d |
              grep -o '[^ ]*/X11/[^ ]*' | sort -u)
[ -z "$x11_headers" ] || fail "the core includes X11 headers: $x11_headers"
nm -u "$WORK/prefix/lib/libdropconsole_console.a" | grep -q ' X[A-Z]' &&
    fail "the core calls Xlib: $(nm -u "$WORK/prefix/lib/libdropconsole_console.a" | grep ' X[A-Z]')"
grep -q '^Requires: gl tinyxml$' "$WORK/prefix/lib/pkgconfig/dropconsole.pc" ||
    fail "dropconsole.pc: $(grep Requires "$WORK/prefix/lib/pkgconfig/dropconsole.pc")"

# A program without a window: a bounded variable set through the console.
mkdir "$WORK/app"
cat >"$WORK/app/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(app CXX)
set(OpenGL_GL_PREFERENCE GLVND) # the program's choice, which the package keeps
find_package(DropConsole 4.0 CONFIG REQUIRED)
if(NOT OpenGL_GL_PREFERENCE STREQUAL "GLVND")
  message(FATAL_ERROR "the package set OpenGL_GL_PREFERENCE to ${OpenGL_GL_PREFERENCE}")
endif()
add_executable(app main.cpp)
target_link_libraries(app PRIVATE DropConsole::console)
CMAKE
cat >"$WORK/app/main.cpp" <<'CPP'
#include <console/DropConsole.h>
#include <console/DropConsoleVersion.h>
#include <cstdio>
#include <cstring>
int main()
{
    if (std::strcmp(DROPCONSOLE_VERSION, "4.0.0") != 0)
        return 2;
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

# The same program with pkg-config's flags for the console alone.
export PKG_CONFIG_LIBDIR=$WORK/prefix/lib/pkgconfig:$system_pc
flags=$(pkg-config --cflags --libs dropconsole) || fail "pkg-config dropconsole"
g++ -std=c++17 "$WORK/app/main.cpp" $flags -o "$WORK/app/pkgconfig_app" >"$WORK/pkgconfig.log" 2>&1 ||
    fail "build with pkg-config: $(cat "$WORK/pkgconfig.log")"
[ "$(cd "$WORK" && "$WORK/app/pkgconfig_app")" = "$output" ] || fail "pkg-config program's output"
export PKG_CONFIG_LIBDIR=$WORK/no-pc

# The remote console, a part without a window system: a program with
# COMPONENTS rcon listens on loopback, and pkg-config's dropconsole-rcon links.
mkdir "$WORK/rcon"
cat >"$WORK/rcon/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(rcon CXX)
find_package(DropConsole 4.0 CONFIG REQUIRED COMPONENTS rcon)
add_executable(rcon main.cpp)
target_link_libraries(rcon PRIVATE DropConsole::rcon)
CMAKE
cat >"$WORK/rcon/main.cpp" <<'CPP'
#include <console/DropConsole.h>
#include <console/RemoteConsole.h>
#include <cstdio>
int main()
{
    DropConsole console;
    RemoteConsole remote(console);
    remote.Poll();
    const bool off = !remote.IsListening();
    remote.sPassword = "pw";
    for (remote.nPort = 40000; remote.nPort < 40100 && !remote.IsListening(); ++remote.nPort)
        remote.Poll();
    std::puts(off && remote.IsListening() ? "listening" : "not listening");
    return 0;
}
CPP
cmake -S "$WORK/rcon" -B "$WORK/rcon/build" -DCMAKE_PREFIX_PATH="$WORK/prefix" $hide \
      >"$WORK/rcon.log" 2>&1 || fail "rcon program: $(cat "$WORK/rcon.log")"
cmake --build "$WORK/rcon/build" >>"$WORK/rcon.log" 2>&1 || fail "rcon program: $(cat "$WORK/rcon.log")"
[ "$(cd "$WORK" && "$WORK/rcon/build/rcon")" = listening ] || fail "rcon program's output"
export PKG_CONFIG_LIBDIR=$WORK/prefix/lib/pkgconfig:$system_pc
flags=$(pkg-config --cflags --libs dropconsole-rcon) || fail "pkg-config dropconsole-rcon"
g++ -std=c++17 "$WORK/rcon/main.cpp" $flags -o "$WORK/rcon/pkgconfig_rcon" >"$WORK/pkgconfig-rcon.log" 2>&1 ||
    fail "rcon build with pkg-config: $(cat "$WORK/pkgconfig-rcon.log")"
export PKG_CONFIG_LIBDIR=$WORK/no-pc

for example in sdl glut sdl2 glfw; do
    if cmake -S "$SRC/examples/$example" -B "$WORK/$example" -DCMAKE_PREFIX_PATH="$WORK/prefix" \
             >"$WORK/$example.log" 2>&1; then
        fail "the $example example configured without its adapter"
    fi
    grep -q "DropConsole has no component ${example}_input" "$WORK/$example.log" ||
        fail "$example example: $(cat "$WORK/$example.log")"
done
echo "PASS libraries only"
