#!/bin/bash
# A draped terrain in the real viewer, against the same terrain in the
# palette's colours: the White Mountains tile (N44W072.hgt) imported at 2049,
# its hillshade (gdaldem hillshade) draped, terrain.pixelError 1, the view
# the import fits. Frames are taken at the swap (bench/swap_timer.cpp) as in
# bench/frames.sh; prints the median interval of each scenario, the
# viewer's resident memory before and after the drape against the texture's
# bytes, and the ratios of the aims.
#
#   bash bench/drape.sh path/to/terrainview [seconds-per-scenario]
#
# Scenarios: quadtree with terrain.colors 1, then 3; terrain.lod 1 with
# terrain.colors 1, 3, 1, 3 again. Besides the interval between swaps, the
# viewer's processor time a frame (all its threads, from /proc): on a
# shared machine the intervals measure the other programs too.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
SECONDS_EACH=${2:-3}
TILE=/work/shared/data/dem/N44W072.hgt
[ -f "$TILE" ] || { echo "$TILE is absent: nothing measured"; exit 0; }
TIMER=$(readlink -f "$(dirname "$BIN")/../bench/libswap_timer.so")
[ -f "$TIMER" ] || fail "build swap_timer first"
LOG="$WORK/swaps"
MARKS="$WORK/windows"
: >"$MARKS"
gdaldem hillshade -q "$TILE" "$WORK/hillshade.tif" || fail "gdaldem hillshade failed"
cp "$TILE" "$WORK/"

swap_count() {
    od -An -t d8 -N8 "$WORK/swapcount" 2>/dev/null | tr -d ' ' || echo 0
}
wait_drawing() {
    sleep 0.5
    local from
    from=$(swap_count)
    for _ in $(seq 1200); do
        [ "$(swap_count)" -gt $((from + 2)) ] && return
        alive || fail "the viewer ended"
        sleep 0.05
    done
    fail "the viewer drew nothing for a minute"
}
console() {
    press grave
    sleep 0.4
    type_text "$1"
    press Return
    press grave
}
# The viewer's processor time so far (all its threads, llvmpipe's included), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }
window() {
    sleep 1.5
    local start=$EPOCHREALTIME ticks
    ticks=$(cpu_ticks)
    sleep "$SECONDS_EACH"
    echo "$1 $start $EPOCHREALTIME $ticks $(cpu_ticks)" >>"$MARKS"
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status"; }

start_xvfb
(cd "$WORK" && SDL_AUDIODRIVER=dummy LD_PRELOAD="$TIMER" SWAP_TIMER_LOG="$LOG" \
    SWAP_TIMER_COUNT="$WORK/swapcount" exec "$BIN" >"$WORK/stdout" 2>"$WORK/stderr") &
APP_PID=$!
wait_window level
sleep 1
console "terrain.import N44W072.hgt 2049"
wait_drawing
console "terrain.pixelError = 1; terrain.colors = 1"
window quadtree-colors1
sleep 2
before=$(rss_kb)
console "terrain.drape hillshade.tif"
wait_drawing
window quadtree-drape
sleep 2
after=$(rss_kb)
console "terrain.lod = 1; terrain.colors = 1"
sleep 3 # the chunk tree and the chunks of the view
window lod-colors1
console "terrain.colors = 3"
window lod-drape
console "terrain.colors = 1"
window lod-colors1-again
console "terrain.colors = 3"
window lod-drape-again
console "condump drape.txt"
sleep 1
kill -TERM "$APP_PID"
wait_exit 30
[ -s "$LOG" ] || fail "the swap timer wrote no log"

awk -v marks="$MARKS" -v ticks="$(getconf CLK_TCK)" '
    BEGIN { while ((getline line < marks) > 0) { split(line, f, " "); n++; name[n] = f[1]; a[n] = f[2]; b[n] = f[3]; cpu[n] = f[5] - f[4] } }
    { t[++m] = $1 }
    END {
        for (w = 1; w <= n; w++) {
            k = 0
            for (i = 2; i <= m; i++) {
                if (t[i - 1] < a[w] || t[i] > b[w]) continue
                v[++k] = (t[i] - t[i - 1]) * 1000
            }
            for (i = 2; i <= k; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
            med = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
            per = 0
            if (k > 0) per = cpu[w] * 1000.0 / ticks / k
            printf "%s %d %.1f %.1f\n", name[w], k, med, per
        }
    }' "$LOG" >"$WORK/figures"

echo "== draped frames (interval between swaps, ms; load: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '{ printf "%-18s %4d frames  median %6.1f  processor %6.1f ms a frame\n", $1, $2, $3, $4 }' "$WORK/figures"
texels=$(grep -o 'Draped "hillshade.tif": [0-9]* x [0-9]*' "$WORK/drape.txt" | awk '{ print $3 * $5 }')
fig() { awk -v n="$1" -v c="${2:-3}" '$1 == n { print $c }' "$WORK/figures"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "== aims (ratios of this run)"
echo "quadtree, draped / colors 1           $(ratio "$(fig quadtree-drape)" "$(fig quadtree-colors1)")  (aim <= 1.1)"
echo "lod, draped / colors 1                $(ratio "$(fig lod-drape)" "$(fig lod-colors1)"), again $(ratio "$(fig lod-drape-again)" "$(fig lod-colors1-again)")  (aim <= 1.1)"
echo "the same in processor time a frame:   quadtree $(ratio "$(fig quadtree-drape 4)" "$(fig quadtree-colors1 4)"), lod $(ratio "$(fig lod-drape 4)" "$(fig lod-colors1 4)"), again $(ratio "$(fig lod-drape-again 4)" "$(fig lod-colors1-again 4)")"
if [ -n "$texels" ]; then
    bytes=$((texels * 4))
    echo "texture: $texels texels, $((bytes / 1024)) kB (with mip-maps $((bytes * 4 / 3 / 1024)) kB)"
    echo "resident memory for the drape         $(((after - before))) kB: $(ratio "$((after - before))" "$((bytes / 1024))") x the texture's bytes  (aim <= 1.4)"
fi
