# Back-quote drops the console over the terrain: a translucent blue band over
# the top 576 rows (three quarters of 768), the rows below untouched. While
# it is open, W types instead of flying and Escape does not quit; back-quote
# closes it, the picture is as before, and W flies again.
source "$(dirname "$0")/lib.sh" "$1"

start_viewer
shot closed

press grave
sleep 0.5
shot open
band=$(differing closed open 0 0 1024 576)
expect "[ $band -gt $((1024 * 576 * 9 / 10)) ]" "band covers the top 576 rows ($band pixels changed)"
expect "[ $(differing closed open 0 580 1024 188) = 0 ]" "rows below the band untouched"
read -r r0 g0 b0 <<<"$(mean_rgb closed 0 0 1024 560)"
read -r r1 g1 b1 <<<"$(mean_rgb open 0 0 1024 560)"
expect "[ $((b1 - r1)) -gt $((b0 - r0 + 20)) ]" "band tints the picture blue (before $r0 $g0 $b0, after $r1 $g1 $b1)"

hold w 0.5
press Escape
sleep 0.5
expect alive "Escape with the console open does not quit"
shot typed
expect "[ $(differing closed typed 0 580 1024 188) = 0 ]" "W with the console open does not fly"

press grave
sleep 0.5
shot closed2
expect "[ $(differing closed closed2) = 0 ]" "picture as before once the console closed"

hold w 1
shot flown
expect "[ $(differing closed2 flown) -gt 10000 ]" "W flies again after closing"

press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status after Escape with the console closed"
