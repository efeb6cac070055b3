# Key bindings across two runs. The first run flies with the default W, then
# binds Z to fly forward and unbinds W; it ends with quit. The second run
# finds Z flying and W doing nothing, shows a bound key's output over the
# scene for its three seconds, and gets W back with bind.reset. Whether a key
# flies is read from the camera's position.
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

# A key's output shows at the top-left while the console is closed, and is
# gone after its time: F5 toggles the wireframe and says so, and the text is
# drawn filled over the outlines. A new terrain puts the camera back above
# the middle, the ground in view.
press grave
sleep 0.5
type_text "terrain.generate; bind f5 \"toggle wireframe\""
press Return
press grave
sleep 4
shot filled
press F5
sleep 0.3
shot notified
expect "[ $(notify_ink notified) -gt 100 ]" "F5's output at the top-left ($(notify_ink notified) pixels of ink)"
outlined=$(black_percent notified 0 600 1024 168)
expect "[ $outlined -gt $(( $(black_percent filled 0 600 1024 168) + 25 )) ]" "F5 turned wireframe on"
sleep 3.5
shot expired
expect "[ $(notify_ink expired) -lt 10 ]" "F5's output gone after its time ($(notify_ink expired) pixels of ink)"
expect "[ $(differing notified expired 400 0 624 768) = 0 ]" "nothing else changed"
press F5
sleep 0.3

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
