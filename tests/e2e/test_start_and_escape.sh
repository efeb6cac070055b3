# The terrain is on screen within 2 seconds of start, without any input;
# Escape ends the program with status 0.
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
start_app
wait_window
wait_terrain
expect "[ $TERRAIN_MS -le 2000 ]" "terrain on screen after $TERRAIN_MS ms"

press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status after Escape"
expect "[ ! -s $WORK/stdout ]" "nothing on stdout"
