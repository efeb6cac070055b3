#!/bin/bash
# Start-up time: from process start to the first frame on screen, under a
# private Xvfb, median of several runs.
#
#   bash bench/startup.sh path/to/terrainview [runs]
#
# The first frame counts as presented once the bottom 100 rows of the screen
# (the ground just below the camera) are no longer black. The screen is
# sampled with xwd every few milliseconds; one sample takes about 50 ms, which
# bounds the resolution.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
runs=${2:-5}

bottom_drawn() {
    [ "$(xwd -root -silent | tail -c $((1024 * 100 * 4)) | tr -d '\0' | wc -c)" -gt 0 ]
}

start_xvfb
times=()
for i in $(seq "$runs"); do
    start_app
    until bottom_drawn; do
        alive || fail "program ended before its first frame"
    done
    times+=("$(ms_since_start)")
    kill -TERM "$APP_PID"
    wait_exit 10
    rm -f "$WORK"/.cvar_history "$WORK"/.console_settings
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to first frame, ms: ${times[*]}"
echo "median: ${sorted[$((runs / 2))]} ms"
