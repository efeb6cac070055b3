# Shared helpers of the package tests (not a test itself), on top of
# tests/e2e/lib.sh. A script does
#
#   source "$SRC/tests/e2e/lib.sh" /dev/null
#   source "$SRC/tests/package/lib.sh"
#   build_example NAME          # sets BIN
#
#   build_example NAME   installs the build into $WORK/prefix, builds
#                        examples/NAME from it with CMake (find_package) and
#                        with pkg-config (dropconsole-NAME), neither bringing
#                        an X11 header into the program; BIN is the CMake one
#   find_window TITLE    waits for the window, focuses it, pointer at 320 240
#   wait_colour X Y COND WHAT   screenshots until the 5 x 5 box at (X, Y)
#                        satisfies the awk condition on r, g, b

# The examples' colours, as conditions for wait_colour.
ORANGE='r > 200 && g > 120 && b < 60'
BLACK='r < 10 && g < 10 && b < 10'
BAND='b > 40 && r < 40' # the console's blue band over the black background

build_example() {
    local name=$1
    PREFIX=$WORK/prefix
    cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
        fail "install: $(cat "$WORK/install.log")"
    cmake -S "$SRC/examples/$name" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
          >"$WORK/configure.log" 2>&1 || fail "configure: $(cat "$WORK/configure.log")"
    cmake --build "$WORK/build" >"$WORK/build.log" 2>&1 || fail "build: $(cat "$WORK/build.log")"
    BIN=$WORK/build/${name}_example
    [ -f "$PREFIX/include/dropconsole/console/DropConsole.h" ] || fail "headers not under include/dropconsole"
    # The X11 clipboard is linked into the adapter, not compiled into the program.
    local x11_headers
    x11_headers=$(cat "$WORK"/build/CMakeFiles/${name}_example.dir/*.d | grep -o '[^ ]*/X11/[^ ]*' | sort -u)
    [ -z "$x11_headers" ] || fail "the example includes X11 headers: $x11_headers"

    local flags
    flags=$(PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig pkg-config --cflags --libs "dropconsole-$name") ||
        fail "pkg-config dropconsole-$name"
    PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig pkg-config --print-requires dropconsole | grep -q x11 &&
        fail "dropconsole.pc requires x11"
    g++ -std=c++17 "$SRC/examples/$name/main.cpp" $flags -o "$WORK/pkgconfig_example" \
        >"$WORK/pkgconfig.log" 2>&1 || fail "build with pkg-config: $(cat "$WORK/pkgconfig.log")"
}

# GLUT and GLFW do not put their pid on the window: found by title.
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
