# Holding W flies the camera forward: the picture changes while it is held
# and stays put once it is released.
source "$(dirname "$0")/lib.sh" "$1"

start_viewer
shot still
sleep 0.5
shot still2
expect "[ $(differing still still2) = 0 ]" "picture steady without input"

hold w 1
shot moved
expect "[ $(differing still moved) -gt 10000 ]" "picture changed while W was held"
sleep 0.5
shot moved2
expect "[ $(differing moved moved2) = 0 ]" "picture steady after W was released"

press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status"
