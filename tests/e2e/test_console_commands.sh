# Commands typed at the console act on the view: terrain.generate makes a new
# terrain, "wireframe = 1" turns the terrain into outlines.
source "$(dirname "$0")/lib.sh" "$1"

start_viewer
press grave
sleep 0.5
shot before

type_text "terrain.generate"
press Return
sleep 0.5
shot generated
expect "[ $(differing before generated 0 600 1024 168) -gt 20000 ]" "new terrain below the band"

type_text "wireframe = 1"
press Return
sleep 0.5
shot wire
filled=$(black_percent generated 0 600 1024 168)
outlined=$(black_percent wire 0 600 1024 168)
expect "[ $outlined -gt $((filled + 25)) ]" "outlines leave black between the lines ($filled% black before, $outlined% after)"

press grave
sleep 0.5
press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "exit status"
grep -q '^terrain.generate$' "$WORK/.cvar_history" || fail "terrain.generate in the history file"
grep -q '^wireframe = 1$' "$WORK/.cvar_history" || fail "wireframe = 1 in the history file"
