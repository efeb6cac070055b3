# The terrain is on screen within 2 seconds of start, without any input;
# Escape ends the program with status 0.
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
start_app
# The whole screen is watched from the start (an empty Xvfb screen is black),
# so the time measured is the program's: finding the window, focusing it and
# moving the pointer (wait_window) would add their own half second or more.
TERRAIN_MS=""
for _ in $(seq 300); do
    drawn=$(xwd -root -silent | /usr/bin/convert xwd:- -fill white +opaque black -colorspace gray \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
    if [ "${drawn:-0}" -gt 1000 ]; then
        TERRAIN_MS=$(ms_since_start)
        break
    fi
    alive || fail "program ended before its first frame"
done
[ -n "$TERRAIN_MS" ] || fail "no terrain on screen"
expect "[ $TERRAIN_MS -le 2000 ]" "terrain on screen after $TERRAIN_MS ms"

wait_window
press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status after Escape"
expect "[ ! -s $WORK/stdout ]" "nothing on stdout"
