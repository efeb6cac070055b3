#!/usr/bin/env bash
# An example program built against the installed package alone, as a program
# outside this tree would be: the libraries are installed into a temporary
# prefix (headers under include/dropconsole), examples/NAME is built from it
# with CMake (find_package) and with pkg-config, neither bringing an X11
# header into the program, and the CMake-built program is driven under a
# private Xvfb:
# open the console, set "sides" (with Ctrl+A on the way), see the shape
# change, close, quit.
#   test_example.sh SOURCE_DIR BUILD_DIR glut|sdl
SRC=$(readlink -f "${1:?usage: $0 source-dir build-dir glut|sdl}")
BUILD=$(readlink -f "${2:?}")
NAME=${3:?}
source "$SRC/tests/e2e/lib.sh" /dev/null # BIN is the example, once it is built

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    fail "install: $(cat "$WORK/install.log")"
cmake -S "$SRC/examples/$NAME" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
      >"$WORK/configure.log" 2>&1 || fail "configure: $(cat "$WORK/configure.log")"
cmake --build "$WORK/build" >"$WORK/build.log" 2>&1 || fail "build: $(cat "$WORK/build.log")"
BIN=$WORK/build/${NAME}_example
[ -f "$PREFIX/include/dropconsole/console/DropConsole.h" ] || fail "headers not under include/dropconsole"
# The X11 clipboard is linked into the adapter, not compiled into the program.
x11_headers=$(cat "$WORK"/build/CMakeFiles/${NAME}_example.dir/*.d | grep -o '[^ ]*/X11/[^ ]*' | sort -u)
[ -z "$x11_headers" ] || fail "the example includes X11 headers: $x11_headers"

flags=$(PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig pkg-config --cflags --libs "dropconsole-$NAME") ||
    fail "pkg-config dropconsole-$NAME"
PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig pkg-config --print-requires dropconsole | grep -q x11 &&
    fail "dropconsole.pc requires x11"
g++ -std=c++17 "$SRC/examples/$NAME/main.cpp" $flags -o "$WORK/pkgconfig_example" \
    >"$WORK/pkgconfig.log" 2>&1 || fail "build with pkg-config: $(cat "$WORK/pkgconfig.log")"

# GLUT does not put its pid on the window: found by title.
find_window() {
    local title=$1
    WIN=""
    for _ in $(seq 400); do
        WIN=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
        [ -n "$WIN" ] && break
        alive || fail "program ended before its window appeared"
        sleep 0.05
    done
    [ -n "$WIN" ] || fail "no window \"$title\""
    eval "$(xdotool getwindowgeometry --shell "$WIN" | grep -E '^(X|Y)=')"
    WIN_X=$(( X < 0 ? 0 : X ))
    WIN_Y=$(( Y < 0 ? 0 : Y ))
    xdotool windowfocus --sync "$WIN"
    xdotool mousemove --window "$WIN" 320 240
    sleep 0.3
}

# Polls screenshots until the mean colour of a 5 x 5 box at (X, Y) satisfies
# the awk condition on r, g, b.
wait_colour() {
    local x=$1 y=$2 cond=$3 what=$4
    local deadline=$(( $(date +%s) + 30 ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot now
        if mean_rgb now "$x" "$y" 5 5 | awk "{ r = \$1; g = \$2; b = \$3; exit !($cond) }"; then
            return
        fi
        alive || fail "program ended while waiting for $what"
        sleep 0.2
    done
    fail "$what: mean colour at ($x, $y) is $(mean_rgb now "$x" "$y" 5 5)"
}

ORANGE='r > 200 && g > 120 && b < 60'
BLACK='r < 10 && g < 10 && b < 10'
BAND='b > 40 && r < 40' # the console's blue band over the black background

start_xvfb
start_app
find_window "$( [ "$NAME" = glut ] && echo "GLUT console example" || echo "SDL console example" )"

# A triangle with a corner at the top: the centre is orange, the point below
# its base black. An octagon reaches below it, under the open console's band.
wait_colour 318 238 "$ORANGE" "first frame"
wait_colour 318 406 "$BLACK" "triangle"
wait_colour 10 10 "$BLACK" "no console yet"

press grave
wait_colour 10 10 "$BAND" "console opened"
# Typed out of order: Ctrl+A (the modifier as the window system reports it)
# puts the cursor at the start of the line.
type_text "= 8"
press ctrl+a
type_text "sides "
press Return
wait_colour 318 406 "$ORANGE" "octagon after sides = 8"

press grave
wait_colour 10 10 "$BLACK" "console closed"
press Escape
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"
expect "grep -qx 'sides = 8' '$WORK/.cvar_history'" "history saved at exit"
echo "PASS $NAME example"
