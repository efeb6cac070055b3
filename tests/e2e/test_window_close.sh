# The window's close event ends the program with status 0, with the console
# open as well as closed, and the history typed in that run is saved. Without
# a window manager the close comes as SIGTERM, which SDL turns into the same
# quit event.
source "$(dirname "$0")/lib.sh" "$1"

# Types a command into the console and enters it; the console stays open.
enter() {
    type_text "$1"
    press Return
}

# Sends the close request and expects the program to end promptly with status
# 0 and the history file to end with the given line.
close_and_check() {
    local when=$1 last=$2
    kill -TERM "$APP_PID"
    wait_exit 5
    expect "[ $APP_STATUS = 0 ]" "exit status after the window was closed, $when"
    [ "$(tail -1 "$WORK/.cvar_history")" = "$last" ] ||
        fail "history file ends with \"$last\", $when: $(tail -1 "$WORK/.cvar_history")"
}

start_viewer
press grave
sleep 0.5
enter "wireframe = 1"
enter "camera.getPos"
close_and_check "console open" "camera.getPos"

start_app
wait_window
wait_terrain
press grave
sleep 0.5
enter "lighting = 0"
press grave
sleep 0.5
close_and_check "console closed" "lighting = 0"
grep -qx 'wireframe = 1' "$WORK/.cvar_history" || fail "first run's history kept"
echo "ok"
