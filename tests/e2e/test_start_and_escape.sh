# The terrain is on screen within 2 seconds of start, without any input;
# Escape ends the program with status 0.
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
start_app
wait_window
shot first
elapsed=$(ms_since_start)
expect "[ $elapsed -le 2000 ]" "terrain on screen after $elapsed ms"
# The lower half looks down onto the terrain: hardly any black there.
expect "[ $(black_percent first 0 400 1024 368) -lt 10 ]" "terrain drawn in the lower half"

press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status after Escape"
expect "[ ! -s $WORK/stdout ]" "nothing on stdout"
