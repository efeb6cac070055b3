#!/bin/bash
# Resident memory of the real viewer around the strip path at 4097 x 4097,
# as a user meets it, under a private Xvfb, driven through its console:
#
#   bash bench/strips_memory.sh path/to/terrainview [fit]
#
#   quadtree    terrain.size = 4097, terrain.generate, the quadtree drawn
#               (with "fit": then camera.fit, the whole terrain in view)
#   strips      terrain.drawQuad = 0, some frames of the strips
#   back        terrain.drawQuad = 1, some frames of the quadtree again
#
# Each figure is VmRSS from /proc once it has settled (two readings 2 s apart
# within 4 MB). Preparing the strips takes half a minute or more on two
# loaded cores; the run takes two to four minutes. With the whole terrain in
# view a frame of the strips takes about 6 s, so the readings are 15 s apart
# and the strips are drawn for a minute first: the driver's memory grew over
# those frames while the strips were sent in one call.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
VIEW=${2:-}
SETTLE_SECONDS=2
STRIP_SECONDS=10
if [ "$VIEW" = fit ]; then
    SETTLE_SECONDS=15
    STRIP_SECONDS=60
fi

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status"; }

# Waits until the resident memory stops moving (at most 5 minutes), then
# prints it in kB.
settled_kb() {
    local last now
    last=$(rss_kb)
    for _ in $(seq $((300 / SETTLE_SECONDS))); do
        sleep "$SETTLE_SECONDS"
        alive || fail "the viewer ended"
        now=$(rss_kb)
        if [ $((now - last)) -lt 4096 ] && [ $((last - now)) -lt 4096 ]; then
            echo "$now"
            return
        fi
        last=$now
    done
    fail "resident memory still moving after 5 minutes"
}

# console LINE: opens the console, runs LINE, closes it again.
console() {
    press grave
    sleep 0.4
    type_text "$1"
    press Return
    press grave
}

start_viewer
console "terrain.size = 4097; terrain.generate"
[ "$VIEW" = fit ] && console "camera.fit"
sleep 5
quad=$(settled_kb)
console "terrain.drawQuad = 0"
sleep "$STRIP_SECONDS"
strips=$(settled_kb)
console "terrain.drawQuad = 1"
sleep 3
back=$(settled_kb)

alive || fail "viewer ended during the measurement"
mb() { echo "$1 / 1024" | bc -l; }
printf 'quadtree at 4097         %7.1f MB resident\n' "$(mb "$quad")"
printf 'strips drawn             %+7.1f MB\n' "$(mb $((strips - quad)))"
printf 'back on the quadtree     %+7.1f MB  (left of the strips)\n' "$(mb $((back - quad)))"
kill -TERM "$APP_PID"
wait_exit 60
