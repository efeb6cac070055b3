# Aliases kept across two runs in one directory. The first run defines an
# alias that chains two commands and ends with quit; the second finds it in
# the alias file at start, and typing its name turns the wireframe on.
source "$(dirname "$0")/lib.sh" "$1"

start_viewer
press grave
sleep 0.5
type_text 'alias wired "wireframe = 1; lighting = 1"'
press Return
type_text 'alias unused echo "a;b"'
press Return
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "first run: exit status"
[ "$(cat "$WORK/.console_aliases")" = 'alias unused "echo "a;b""
alias wired "wireframe = 1; lighting = 1"' ] || fail "alias file holds both aliases in name order: $(cat "$WORK/.console_aliases")"

start_app
wait_window
wait_terrain
press grave
sleep 0.5
# The lower part of the screen below the band shows the terrain: outlines
# leave black between the lines once the alias turned wireframe on.
shot second_run
filled=$(black_percent second_run 0 600 1024 168)
type_text "wired"
press Return
sleep 0.5
shot aliased
outlined=$(black_percent aliased 0 600 1024 168)
expect "[ $outlined -gt $((filled + 25)) ]" "the kept alias turned wireframe on ($filled% black before, $outlined% after)"
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "second run: exit status"
grep -qx 'wired' "$WORK/.cvar_history" || fail "the alias's line in the history"
grep -q 'alias wired "wireframe = 1; lighting = 1"' "$WORK/.console_aliases" || fail "alias kept after the second run"
echo "ok"
