# The window's close event ends the program with status 0. Without a window
# manager the close comes as SIGTERM, which SDL turns into the same quit event.
source "$(dirname "$0")/lib.sh" "$1"

start_viewer
kill -TERM "$APP_PID"
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status after the window was closed"
