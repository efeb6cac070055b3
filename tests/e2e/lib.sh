# Shared helpers of the end-to-end scripts (not a test itself). A script does
#
#   source "$(dirname "$0")/lib.sh" "$1"    # $1: path to terrainview
#   start_xvfb; start_app; wait_window
#   ...; shot closed; press grave; ...
#
# Each script gets a private Xvfb (the server picks a free display and reports
# it on fd 3, so scripts running in parallel never share a screen) and a fresh
# working directory, which is where the program reads and writes its console
# files. Screenshots and the program's output land in that directory; it is
# removed at the end unless the script failed or E2E_KEEP is set.
#
#   start_xvfb                 private X server (extra options in XVFB_ARGS); sets DISPLAY
#   start_app                  the program in $WORK; sets APP_PID, START_NS
#   wait_window [level]        waits for the window, focuses it, tilts the view
#                              30 degrees down (not with "level"), pointer
#                              back to the centre
#   wait_terrain               screenshots until the first frame shows; sets TERRAIN_MS
#   type_text TEXT             types TEXT in chunks of 20 characters
#   press KEY...               xdotool key names (grave, Return, Escape, shift+Up)
#   hold KEY SECONDS           holds a key down
#   shot NAME                  screenshot of the window as $WORK/NAME.png
#   mean_rgb NAME X Y W H      "r g b" mean over a box of a screenshot (0..255)
#   black_percent NAME X Y W H share of pure black pixels in a box, in percent
#   drawn_pixels NAME          number of pixels that are not black
#   differing NAME1 NAME2 [X Y W H]  number of pixels that differ
#   wait_exit SECONDS          waits for the program's end; sets APP_STATUS
#   alive                      the program is still running
#   ms_since_start             milliseconds since start_app
#   build_refuse_shim          $WORK/librefuse.so: operator new refusing 256 MB and more
#   expect COND MESSAGE        fails the script unless the test command COND holds
#   fail MESSAGE               fails the script
#
# Coordinates are window pixels, origin top left.

set -u

BIN=$(readlink -f "${1:?usage: $0 path-to-terrainview}")
WORK=$(mktemp -d /tmp/terrainview-e2e-XXXXXX)
XVFB_PID=""
APP_PID=""
APP_STATUS=""
WIN=""
WIN_X=0
WIN_Y=0
E2E_FAILED=0

cleanup() {
    # Only what this script started, by pid.
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null
        sleep 0.3
        kill -9 "$APP_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        kill "$XVFB_PID" 2>/dev/null
    fi
    if [ "$E2E_FAILED" = 0 ] && [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$WORK"
    else
        echo "kept $WORK"
    fi
}
trap cleanup EXIT

fail() {
    E2E_FAILED=1
    echo "FAIL: $*"
    if [ -f "$WORK/stdout" ]; then
        echo "--- program stdout"; cat "$WORK/stdout"
        echo "--- program stderr"; cat "$WORK/stderr"
    fi
    exit 1
}

expect() {
    # expect "[ 1 -lt 2 ]" "message"
    eval "$1" || fail "$2 ($1)"
}

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

start_xvfb() {
    start_private_xvfb "$WORK/xvfb.log" || fail "Xvfb did not start"
}

start_app() {
    START_NS=$(date +%s%N)
    (cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$BIN" >"$WORK/stdout" 2>"$WORK/stderr") &
    APP_PID=$!
}

ms_since_start() {
    echo $(( ($(date +%s%N) - START_NS) / 1000000 ))
}

# Polls often: xdotool's own --sync waits half a second between looks.
wait_window() {
    WIN=""
    for _ in $(seq 400); do
        WIN=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -1)
        [ -n "$WIN" ] && break
        alive || fail "program ended before its window appeared"
        sleep 0.05
    done
    [ -n "$WIN" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$WIN" | grep -E '^(X|Y)=')"
    WIN_X=$X
    WIN_Y=$Y
    # No window manager: give the window the focus and the pointer ourselves.
    # The pointer's offset from the centre turns the view: 300 pixels down
    # tilt it 30 degrees down, so the ground fills the lower half of the
    # window whatever the shape of the terrain around the camera.
    xdotool windowfocus --sync "$WIN"
    [ "${1:-}" = level ] || xdotool mousemove --window "$WIN" 512 684
    xdotool mousemove --window "$WIN" 512 384
    sleep 0.3
}

alive() {
    kill -0 "$APP_PID" 2>/dev/null
}

# The program polls its events once per frame and SDL keeps 128 of them:
# send text in short chunks with pauses, and slowly enough that a doubled
# letter is not taken for key repeat.
type_text() {
    local text=$1
    while [ -n "$text" ]; do
        xdotool type --delay 40 -- "${text:0:20}"
        text=${text:20}
        sleep 0.3
    done
}

press() {
    xdotool key --delay 60 "$@"
    sleep 0.2
}

hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    sleep 0.2
}

shot() {
    xwd -root -silent | /usr/bin/convert xwd:- -crop "1024x768+$WIN_X+$WIN_Y" +repage "$WORK/$1.png" ||
        fail "screenshot $1"
}

mean_rgb() {
    /usr/bin/convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage -scale '1x1!' -depth 8 \
        -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:
}

black_percent() {
    /usr/bin/convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage -fill white +opaque black \
        -colorspace gray -format '%[fx:int(100*(1-mean)+0.5)]' info:
}

drawn_pixels() {
    /usr/bin/convert "$WORK/$1.png" -fill white +opaque black -colorspace gray \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

differing() {
    local a="$WORK/$1.png" b="$WORK/$2.png"
    if [ $# -ge 6 ]; then
        /usr/bin/convert "$a" -crop "$5x$6+$3+$4" +repage "$WORK/crop-a.png"
        /usr/bin/convert "$b" -crop "$5x$6+$3+$4" +repage "$WORK/crop-b.png"
        a="$WORK/crop-a.png"
        b="$WORK/crop-b.png"
    fi
    compare -metric AE "$a" "$b" null: 2>&1 | awk '{printf "%d\n", $1}'
}

# The window starts black (and so is the sky): once some of it is not, the
# first frame has been presented.
wait_terrain() {
    local deadline=$(( $(date +%s) + 30 ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot terrain
        if [ "$(drawn_pixels terrain)" -gt 1000 ]; then
            TERRAIN_MS=$(ms_since_start)
            return
        fi
        alive || fail "program ended before its first frame"
    done
    fail "no terrain on screen after 30 s"
}

wait_exit() {
    local deadline=$(( $(date +%s) + $1 ))
    while alive; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "program still running after $1 s"
        sleep 0.1
    done
    wait "$APP_PID"
    APP_STATUS=$?
    APP_PID=""
}

# An allocation can fail after a memory check passed (another process took
# the memory, or the system does not overcommit). Preloaded, this operator new
# refuses blocks of 256 MB and more, so that terrain.generate at 4097 x 4097
# throws std::bad_alloc.
build_refuse_shim() {
    cat >"$WORK/refuse.cpp" <<'CPP'
#include <cstdlib>
#include <new>
void* operator new(std::size_t n)
{
    void* p = n < (std::size_t(256) << 20) ? std::malloc(n ? n : 1) : nullptr;
    if (!p)
        throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
CPP
    g++ -shared -fPIC -O2 -o "$WORK/librefuse.so" "$WORK/refuse.cpp" || fail "the allocation shim did not build"
}

# The usual start: screen, program, window, and a first picture settled.
start_viewer() {
    start_xvfb
    start_app
    wait_window
    wait_terrain
}
