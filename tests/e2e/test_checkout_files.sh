# Started from a git checkout, the viewer leaves nothing in `git status`:
# whatever it writes where it runs (variables, scripts, exports, screenshots,
# history, settings) is ignored. Its window is titled terrainview.
source "$(dirname "$0")/lib.sh" "$1"

CHECKOUT=$WORK/checkout
mkdir "$CHECKOUT"
cp "$(dirname "$0")/../../.gitignore" "$CHECKOUT/"
git -C "$CHECKOUT" init -q || fail "git init"

start_xvfb
START_NS=$(date +%s%N)
(cd "$CHECKOUT" && SDL_AUDIODRIVER=dummy exec "$BIN" >"$WORK/stdout" 2>"$WORK/stderr") &
APP_PID=$!
wait_window
expect "[ \"$(xdotool getwindowname "$WIN")\" = terrainview ]" "window title"

press grave
sleep 0.5
for line in "save" "script.record.start" "wireframe = 0" "script.record.stop" "script.save" \
    "save vars.xml" "script.save fly.script" "terrain.export map.png" "terrain.export map.r16" \
    "terrain.export map.obj" "screenshot" "screenshot view.png"; do
    type_text "$line"
    press Return
done
sleep 1
type_text "quit"
press Return
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"

for f in cvars.xml vars.xml default.script fly.script map.png map.r16 map.obj \
    screenshot-0001.png view.png .cvar_history .console_settings; do
    expect "[ -s \"$CHECKOUT/$f\" ]" "$f written"
done
status=$(git -C "$CHECKOUT" status --porcelain --untracked-files=all)
expect "[ \"$status\" = '?? .gitignore' ]" "git status shows only .gitignore: $status"
echo "ok"
