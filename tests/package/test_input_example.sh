#!/usr/bin/env bash
# The SDL2 or GLFW example built against the installed package (CMake and
# pkg-config, as test_example.sh does) and driven under a private Xvfb: open
# the console, type a command with Shift and a paste from the clipboard, see
# its output drawn, close the console, press the bound key and see its notify
# line, hold the key of a held action and take the focus away (the action
# ends), quit.
#   test_input_example.sh SOURCE_DIR BUILD_DIR sdl2|glfw
SRC=$(readlink -f "${1:?usage: $0 source-dir build-dir sdl2|glfw}")
BUILD=$(readlink -f "${2:?}")
NAME=${3:?}
source "$SRC/tests/e2e/lib.sh" /dev/null # BIN is the example, once it is built
source "$SRC/tests/package/lib.sh"
build_example "$NAME"

GREEN='g > 180 && r < 100'

# Pixels of the log's yellow text in a box of a screenshot.
yellow_pixels() {
    /usr/bin/convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 3% \
        -fill black +opaque 'rgb(255,255,64)' -fill white -opaque 'rgb(255,255,64)' -colorspace gray \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Screenshots until more than MIN yellow pixels show in the box.
wait_yellow() {
    local x=$1 y=$2 w=$3 h=$4 min=$5 what=$6
    local deadline=$(( $(date +%s) + 30 ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot now
        [ "$(yellow_pixels now "$x" "$y" "$w" "$h")" -gt "$min" ] && return
        alive || fail "program ended while waiting for $what"
        sleep 0.2
    done
    fail "$what: $(yellow_pixels now "$x" "$y" "$w" "$h") yellow pixels"
}

CLIP_PID=""
OTHER_PID=""
stop_helpers() {
    for pid in $CLIP_PID $OTHER_PID; do
        kill "$pid" 2>/dev/null
    done
}
trap 'stop_helpers; cleanup' EXIT

start_xvfb
start_app
case $NAME in
    sdl2) find_window "SDL2 console example" ;;
    glfw) find_window "GLFW console example" ;;
esac
MAIN_WIN=$WIN
wait_colour 318 238 "$ORANGE" "first frame"
wait_colour 10 10 "$BLACK" "no console yet"

press grave
wait_colour 10 10 "$BAND" "console opened"
# "B" is typed with Shift; " words" comes from the clipboard (Ctrl+V).
type_text "say Big"
printf ' words' | xclip -selection clipboard -loops 2 &
CLIP_PID=$!
for _ in $(seq 100); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = " words" ] && break
    sleep 0.05
done
press ctrl+v
shot typed
before=$(yellow_pixels typed 0 0 640 480)
press Return
wait_yellow 0 0 640 480 $(( before + 60 )) "the output of say"

press grave
wait_colour 10 10 "$BLACK" "console closed"
wait_colour 318 238 "$ORANGE" "shape before spin"
press s
wait_yellow 0 0 400 40 60 "notify line of spin"

# The held action lights the shape until the window loses the focus, though
# the key is still down.
xdotool keydown g
wait_colour 318 300 "$GREEN" "+light held"
xclock -geometry 100x100+900+600 >/dev/null 2>&1 &
OTHER_PID=$!
other=""
for _ in $(seq 200); do
    other=$(xdotool search --onlyvisible --class xclock 2>/dev/null | head -1)
    [ -n "$other" ] && break
    sleep 0.05
done
[ -n "$other" ] || fail "no second window"
xdotool windowfocus --sync "$other"
wait_colour 318 300 "$ORANGE" "+light ended by the focus loss"
xdotool keyup g
kill "$OTHER_PID"
OTHER_PID=""

xdotool windowfocus --sync "$MAIN_WIN"
sleep 0.3
press Escape
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"
expect "grep -qx 'say Big words' '$WORK/.cvar_history'" "the typed line in the history"
echo "PASS $NAME example"
