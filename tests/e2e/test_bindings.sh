# Key bindings across two runs. The first run flies with the default W, then
# binds Z to fly forward and unbinds W; it ends with quit. The second run
# finds Z flying and W doing nothing, shows a bound key's output over the
# scene until its time is over, runs a key whose commands wait, and gets W
# back with bind.reset. Whether a key flies is read from the camera's
# position, what a key ran from the log through condump.
source "$(dirname "$0")/lib.sh" "$1"

# The camera's position as camera.getPos prints it, read back through condump.
position() {
    press grave
    sleep 0.3
    type_text "camera.getPos; condump pos.txt"
    press Return
    press grave
    sleep 0.3
    grep '^Camera Pos' "$WORK/pos.txt" | tail -1
}

# Whether holding KEY for half a second moves the camera.
moves() {
    local before after
    before=$(position)
    hold "$1" 0.5
    after=$(position)
    [ -n "$before" ] || fail "no camera position"
    [ "$before" != "$after" ]
}

# Pixels of the log colour (255, 255, 64) in the notify lines' corner.
notify_ink() {
    /usr/bin/convert "$WORK/$1.png" -crop 400x50+0+0 +repage -fuzz 8% -fill white \
        -opaque 'rgb(255,255,64)' -fill black +opaque white -colorspace gray \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

start_viewer
moves w || fail "first run: W flies with the default bindings"

press grave
sleep 0.5
type_text "bind z +forward; unbind w"
press Return
press grave
sleep 0.5
moves z || fail "first run: Z flies once bound"
moves w && fail "first run: W still flies after unbind"
press grave
sleep 0.5
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "first run: exit status"
grep -qx 'bind z "+forward"' "$WORK/.console_binds" || fail "Z's binding in the file"
grep -q '^bind w ' "$WORK/.console_binds" && fail "W's binding still in the file"

start_app
wait_window
wait_terrain
moves z || fail "second run: Z flies"
moves w && fail "second run: W does nothing"

# Screenshots until the notify corner's ink is above (more) or below (less)
# the count, for at most 20 s; the last one stays as NAME.png.
wait_ink() {
    local deadline=$(( $(date +%s) + 20 ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot "$1"
        [ "$2" = more ] && [ "$(notify_ink "$1")" -gt "$3" ] && return 0
        [ "$2" = less ] && [ "$(notify_ink "$1")" -lt "$3" ] && return 0
    done
    return 1
}

# A key's output shows at the top-left while the console is closed, for
# console.notify.time: F5 toggles the wireframe and says so, and the text is
# drawn filled over the outlines; F6 sets the time to 0, and the line goes.
# Each step waits for what the screen shows, not for the clock. A new terrain
# puts the camera back above the middle, the ground in view.
press grave
sleep 0.5
type_text "console.notify.time = 60; terrain.generate; "
type_text "bind f5 \"toggle wireframe\"; bind f6 \"console.notify.time = 0\""
press Return
press grave
wait_ink filled less 10 || fail "the typed lines showed over the scene"
press F5
wait_ink notified more 100 || fail "F5's output at the top-left ($(notify_ink notified) pixels of ink)"
outlined=$(black_percent notified 0 600 1024 168)
expect "[ $outlined -gt $(( $(black_percent filled 0 600 1024 168) + 25 )) ]" "F5 turned wireframe on"
press F6
wait_ink expired less 10 || fail "F5's output gone once its time is over ($(notify_ink expired) pixels of ink)"
expect "[ $(differing notified expired 400 0 624 768) = 0 ]" "nothing else changed"
press F5

# A key whose commands wait: what runs after the wait is as quiet as the
# rest (no echo of the command in the log), and its output is there.
press grave
sleep 0.5
type_text "bind f7 \"wait 2; toggle lighting; wait; echo done waiting\""
press Return
press grave
sleep 0.5
press F7
press grave
sleep 0.5
type_text "lighting; condump waited.txt"
press Return
press grave
sleep 0.5
grep -qx 'lighting = 0' "$WORK/waited.txt" || fail "F7 turned the lighting off after its wait"
grep -qx 'done waiting' "$WORK/waited.txt" || fail "F7's echo after the second wait"
grep -qx 'toggle lighting' "$WORK/waited.txt" && fail "F7's command echoed after a wait"
grep -q '^echo done' "$WORK/waited.txt" && fail "F7's echo command echoed"
press F7

press grave
sleep 0.5
type_text "bind.reset"
press Return
press grave
sleep 0.5
moves w || fail "second run: W flies again after bind.reset"
moves z && fail "second run: Z does nothing after bind.reset"
press Escape
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "second run: exit status"
grep -qx 'bind w "+forward"' "$WORK/.console_binds" || fail "defaults back in the file"
echo "ok"
