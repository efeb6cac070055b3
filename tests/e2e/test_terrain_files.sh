# Keeping a terrain: with the same terrain.seed, two separate runs export
# the same heightmap (PNG and raw) and the same strip mesh (OBJ); a
# screenshot is the frame the window shows, console band included.
source "$(dirname "$0")/lib.sh" "$1"

wait_file() {
    local deadline=$(( $(date +%s) + 60 ))
    until [ -s "$WORK/$1" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$1 not written"
        alive || fail "program ended before $1 was written"
        sleep 0.2
    done
}

# $1: run number. The strip path's mesh depends on the heights alone (the
# quadtree's marks are those of the start-up terrain, seeded from the clock).
export_run() {
    start_app
    wait_window
    wait_terrain
    press grave
    sleep 0.5
    type_text "terrain.seed = 31337"
    press Return
    type_text "terrain.generate"
    press Return
    type_text "terrain.drawQuad = 0"
    press Return
    for ext in png r16 obj; do
        type_text "terrain.export run$1.$ext"
        press Return
        wait_file "run$1.$ext"
    done
}

start_xvfb
export_run 1
type_text "screenshot"
press Return
wait_file screenshot-0001.png
sleep 0.5
shot shown
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "first run: exit status"

export_run 2
type_text "quit"
press Return
wait_exit 10
expect "[ $APP_STATUS = 0 ]" "second run: exit status"

for ext in png r16 obj; do
    cmp -s "$WORK/run1.$ext" "$WORK/run2.$ext" || fail "run1.$ext and run2.$ext differ"
done
expect "[ \"$(identify -format '%w %h %z' "$WORK/run1.png")\" = '513 513 16' ]" "16-bit 513 x 513 heightmap"
expect "[ $(stat -c %s "$WORK/run1.r16") = 526338 ]" "raw file of 513 x 513 two-byte samples"
expect "[ $(grep -c '^f ' "$WORK/run1.obj") = 524288 ]" "faces of the strip mesh"
expect "[ $(grep -c '^v ' "$WORK/run1.obj") = 263169 ]" "vertices of the strip mesh"

# The screenshot against the window: the terrain below the band the same,
# the band's colour in it (its text moved on by the lines added since).
expect "[ \"$(identify -format '%w %h' "$WORK/screenshot-0001.png")\" = '1024 768' ]" "screenshot size"
cp "$WORK/screenshot-0001.png" "$WORK/saved.png"
expect "[ $(differing shown saved 0 600 1024 168) -lt 100 ]" "terrain below the band as shown"
read -r r1 g1 b1 <<<"$(mean_rgb shown 0 0 1024 40)"
read -r r2 g2 b2 <<<"$(mean_rgb saved 0 0 1024 40)"
for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    expect "[ ${d#-} -le 3 ]" "band's top as shown (rgb $r1 $g1 $b1 shown, $r2 $g2 $b2 saved)"
done
echo "ok"
