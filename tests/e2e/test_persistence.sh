# Two runs in one directory. The first changes the console colour and a
# setting, records and saves a script, and ends with quit. The second starts
# with the colour restored, runs the saved script, and finds the first run's
# quit in the history with the Up key; Enter on it ends the program again.
source "$(dirname "$0")/lib.sh" "$1"

# Mean colour of the band's top rows, clear of the text near its lower edge.
band_rgb() {
    mean_rgb "$1" 0 20 1024 80
}

start_viewer
press grave
sleep 0.5
type_text "console.colors.ConsoleColor = [ 200, 30, 30, 200 ]"
press Return
type_text "console.LineSpacing = 4"
press Return
type_text "script.record.start"
press Return
type_text "wireframe = 1"
press Return
type_text "script.record.stop"
press Return
type_text "script.save"
press Return
type_text "wireframe = 0"
press Return
sleep 0.5
shot first_run
read -r r g b <<<"$(band_rgb first_run)"
expect "[ $r -gt $((b + 60)) ]" "first run: red band after the colour change (rgb $r $g $b)"
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "first run: exit status"

grep -qx 'console.LineSpacing = 4' "$WORK/.cvar_history" || fail "assignment in the history file"
tail -1 "$WORK/.cvar_history" | grep -qx 'quit' || fail "quit last in the history file"
grep -q '<console.colors.ConsoleColor>  \[ 200,  30,  30,  200 \]' "$WORK/.console_settings" ||
    fail "colour in the settings file"
grep -q '<console.LineSpacing>  4 ' "$WORK/.console_settings" || fail "line spacing in the settings file"
[ "$(cat "$WORK/default.script")" = "wireframe = 1" ] || fail "script file holds the recorded assignment"

start_app
wait_window
wait_terrain
press grave
sleep 0.5
shot second_run
read -r r g b <<<"$(band_rgb second_run)"
expect "[ $r -gt $((b + 60)) ]" "second run: colour restored (rgb $r $g $b)"

# The lower part of the screen below the band shows the terrain: outlines
# leave black between the lines once the script turned wireframe on.
filled=$(black_percent second_run 0 600 1024 168)
type_text "script.run default.script"
press Return
sleep 0.5
shot scripted
outlined=$(black_percent scripted 0 600 1024 168)
expect "[ $outlined -gt $((filled + 25)) ]" "script turned wireframe on ($filled% black before, $outlined% after)"

# Up walks back over the script's line and the script.run line just entered
# to the first run's last line, quit.
press Up
press Up
press Up
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "second run: exit status after quit from the history"
grep -qx 'script.run default.script' "$WORK/.cvar_history" || fail "second run's command in the history file"
grep -qx 'console.LineSpacing = 4' "$WORK/.cvar_history" || fail "first run's history kept"
echo "ok"
