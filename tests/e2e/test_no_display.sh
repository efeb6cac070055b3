# Without a display the window cannot open: a line on stderr that says so
# and why, exit status 255 (main returns -1), and no console files written.
source "$(dirname "$0")/lib.sh" "$1"

export DISPLAY=":987"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
start_app
wait_exit 20
expect "[ $APP_STATUS = 255 ]" "exit status without a display"
expect "grep -q '^terrainview: could not open the window: .' $WORK/stderr" "message on stderr"
expect "[ $(grep -c '^terrainview:' $WORK/stderr) = 1 ]" "the message once"
expect "[ -z \"\$(ls -A $WORK | grep -v -x -e stdout -e stderr)\" ]" "no files written"
