#!/bin/bash
# Frame times of the real viewer, as a person flying it sees them: the
# program runs under a private Xvfb with the swap timer preloaded
# (bench/swap_timer.cpp logs the end of every SDL_GL_SwapBuffers) and is
# driven through its console with xdotool. Each scenario is a few seconds
# of frames cut out of that log by the moments this script acted; a frame's
# time is the interval between two swaps. Prints the median and slowest
# interval of each scenario, then the ratios of the aims.
#
#   bash bench/frames.sh path/to/terrainview [seconds-per-scenario]
#
# Scenarios, all with the bench terrain (seed 12345, the generation
# variables' defaults) and terrain.pixelError 1, as bench_frame draws them:
#   513 start view: quadtree, strips, lod (the camera above the centre)
#   513 and 4097, lod: the three fixed views of bench_frame's BM_LodViews
#   4097 flight, lod: from the first frame after terrain.generate, W held
#   for 5 s then S for 5 s from the high view across the diagonal
#   513 quadtree, start view: the console open over a band full of help
#   text, against the same frame closed
# Before each scenario's window the viewer settles (preparation and chunk
# building are not the steady frame), except the flight, whose first seconds
# are the point. The terrain at 4097 is generated twice (its views, then the
# flight). The viewer's part takes about 2 minutes, paced by the script's
# pauses; with bench_frame's part the run took 6 minutes at a load of 10 on
# two cores.
#
# The build's bench_frame then times the same scenarios in process, and the
# viewer's figures are held against it (aim: the viewer within 1.15 x).
#
# Then the two renderers, in one more viewer run: each scenario drawn with
# renderer = fixed, shader, shader, fixed (the ratios from the means of
# each renderer's two windows): the bench terrain at 513
# (quadtree, strips, lod from the start view; the quadtree with fog = 300
# against fog = 0 with each renderer, in the same order),
# at 4097 (quadtree, lod, strips), and the resident memory after each
# renderer's quadtree frames at 4097. Aims: the shader frame within 1.0 x
# the fixed one in every scenario, fog on / off with shaders within 1.03,
# the memory after the shader frames within the fixed frames' + 8 MB. About
# 5 minutes more (the strips at 4097 take seconds to prepare and more than a
# second a frame).
#
#   bash bench/frames.sh path/to/terrainview [seconds-per-scenario] renderers
#                                               the renderers' part alone
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
SECONDS_EACH=${2:-3}
bench_dir=$(dirname "$BIN")/../bench
TIMER=$(readlink -f "$bench_dir/libswap_timer.so")
BENCH_FRAME=$(readlink -f "$bench_dir/bench_frame")
[ -f "$TIMER" ] || fail "build swap_timer first"
LOG="$WORK/swaps"
MARKS="$WORK/windows"
COUNT="$WORK/swapcount"
: >"$MARKS"

# The number of swaps so far, from the counter file the timer keeps mapped.
swap_count() {
    od -An -t d8 -N8 "$COUNT" 2>/dev/null | tr -d ' ' || echo 0
}

# Waits until the viewer draws again: a command that blocks it (generating
# a terrain) has ended.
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

# console LINE: opens the console, runs LINE, closes it again.
console() {
    press grave
    sleep 0.4
    type_text "$1"
    press Return
    press grave
}

# window NAME: settles, then records NAME's seconds of frames.
window() {
    sleep 1.5
    local start=$EPOCHREALTIME
    sleep "$SECONDS_EACH"
    echo "$1 $start $EPOCHREALTIME" >>"$MARKS"
}

# The viewer with the swap timer, its log in $LOG and its count in $COUNT.
start_timed() {
    (cd "$WORK" && SDL_AUDIODRIVER=dummy LD_PRELOAD="$TIMER" SWAP_TIMER_LOG="$LOG" \
        SWAP_TIMER_COUNT="$COUNT" exec "$BIN" >"$WORK/stdout" 2>"$WORK/stderr") &
    APP_PID=$!
}

# Per window of $MARKS: "name frames median slowest" in ms, from $LOG. The
# flight's window opens at the command; its frames start after the longest
# interval (the frame that generated the terrain).
figures() {
    awk -v marks="$MARKS" '
        BEGIN { while ((getline line < marks) > 0) { split(line, f, " "); n++; name[n] = f[1]; a[n] = f[2]; b[n] = f[3] } }
        { t[++m] = $1 }
        END {
            for (w = 1; w <= n; w++) {
                k = 0; longest = 0; after = 0
                for (i = 2; i <= m; i++) {
                    if (t[i - 1] < a[w] || t[i] > b[w]) continue
                    d = (t[i] - t[i - 1]) * 1000
                    k++; v[k] = d
                    if (d > longest) { longest = d; after = k }
                }
                if (name[w] ~ /^flight/) {
                    for (j = after + 1; j <= k; j++) v[j - after] = v[j]
                    k -= after
                }
                for (i = 2; i <= k; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
                med = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
                printf "%s %d %.1f %.1f\n", name[w], k, med, v[k]
            }
        }' "$LOG"
}
fig() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$WORK/figures"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# abba NAME A "COMMANDS A" B "COMMANDS B": the scenario's frames after A's
# commands, then B's, B's again, A's again (so that a load rising or
# falling meets both alike): windows A-NAME, B-NAME, B-NAME-2, A-NAME-2. The
# viewer's resident memory (kB) after the first two in rss-A-NAME, rss-B-NAME.
abba() {
    console "$3"
    window "$2-$1"
    awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status" >"$WORK/rss-$2-$1"
    console "$5"
    window "$4-$1"
    awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status" >"$WORK/rss-$4-$1"
    window "$4-$1-2"
    console "$3"
    window "$2-$1-2"
}
both() { abba "$1" fixed "renderer = fixed" shader "renderer = shader"; }
# pair RENDERER NAME: the mean of its two windows' medians.
pair() { echo "$(fig "$1-$2" 3) $(fig "$1-$2-2" 3)" | awk '{ print ($1 + $2) / 2 }'; }

# One viewer run through the renderers' scenarios, the two renderers one
# after the other in each, so that both meet the same load.
renderers() {
    LOG="$WORK/swaps-renderers"
    MARKS="$WORK/windows-renderers"
    COUNT="$WORK/swapcount-renderers"
    : >"$MARKS"
    start_timed
    wait_window level
    sleep 1
    console "terrain.seed = 12345; terrain.size = 257; terrain.generate"
    wait_drawing
    console "terrain.size = 513; terrain.generate; terrain.pixelError = 1"
    wait_drawing
    both quadtree-513
    abba 513 shader-nofog "renderer = shader; fog = 0" shader-fog "fog = 300"
    abba 513 fixed-nofog "renderer = fixed; fog = 0" fixed-fog "fog = 300"
    console "fog = 0; terrain.drawQuad = 0"
    both strips-513
    console "terrain.drawQuad = 1; terrain.lod = 1"
    both lod-513
    console "renderer = fixed; terrain.lod = 0; terrain.size = 4097; terrain.generate"
    wait_drawing
    both quadtree-4097
    console "terrain.lod = 1"
    sleep 3 # the chunk tree and the chunks of the view
    both lod-4097
    console "terrain.lod = 0; terrain.drawQuad = 0"
    wait_drawing
    # More than a second a frame: windows three times as long.
    SECONDS_EACH=$((SECONDS_EACH * 3)) both strips-4097
    kill -TERM "$APP_PID"
    wait_exit 60
    [ -s "$LOG" ] || fail "the swap timer wrote no log"
    figures >"$WORK/figures"

    echo "== the renderers' frames (interval between swaps, ms; load: $(cut -d' ' -f1-3 /proc/loadavg))"
    awk '{ printf "%-20s %4d frames  median %7.1f  slowest %7.1f\n", $1, $2, $3, $4 }' "$WORK/figures"
    echo "== aims (ratios of this run)"
    for s in quadtree-513 strips-513 lod-513 quadtree-4097 strips-4097 lod-4097; do
        printf "shader / fixed, %-14s        %s  (aim <= 1.0)\n" "$s" "$(ratio "$(pair shader "$s")" "$(pair fixed "$s")")"
    done
    echo "shader, fog 300 / no fog, 513 quadtree   $(ratio "$(pair shader-fog 513)" "$(pair shader-nofog 513)")  (aim <= 1.03)"
    echo "fixed, fog 300 / no fog, 513 quadtree    $(ratio "$(pair fixed-fog 513)" "$(pair fixed-nofog 513)")"
    local fixed shader
    fixed=$(cat "$WORK/rss-fixed-quadtree-4097")
    shader=$(cat "$WORK/rss-shader-quadtree-4097")
    echo "resident memory at 4097, quadtree: after the fixed frames $((fixed / 1024)) MB, after the shader" \
         "frames $((shader / 1024)) MB: + $(((shader - fixed) / 1024)) MB  (aim <= 8)"
}

start_xvfb
if [ "${3:-}" = renderers ]; then
    renderers
    exit
fi
start_timed
wait_window level # the pointer at the centre: the view does not turn
sleep 1

# A size of its own first, so that the 513 terrain gets fresh marks.
console "terrain.seed = 12345; terrain.size = 257; terrain.generate"
wait_drawing
console "terrain.size = 513; terrain.generate; terrain.pixelError = 1"
wait_drawing
window quadtree-513
press grave
type_text "help"
press Return
press Return
window console-open
press grave
console "terrain.drawQuad = 0"
window strips-513
console "terrain.drawQuad = 1; terrain.lod = 1"
window lod-513-view0
console "camera.setPos -220 140 -220 45 -25"
window lod-513-view1
console "camera.setPos 200 60 -60 170 -10"
window lod-513-view2

console "terrain.size = 4097; terrain.lod = 1; terrain.generate"
wait_drawing
sleep 3 # the chunk tree and the chunks of the view
window lod-4097-view0
console "camera.setPos -220 140 -220 45 -25"
window lod-4097-view1
console "camera.setPos 200 60 -60 170 -10"
window lod-4097-view2

# The same terrain again (same seed and size): a new chunk tree to build.
# The flight's frames start with the first one drawn after the command,
# while the tree and the chunks are still being built: the camera goes to
# the high view across the diagonal, and W is held for 5 s towards the
# centre (a unit a frame), then S for 5 s.
press grave
sleep 0.4
type_text "terrain.generate"
start=$EPOCHREALTIME
press Return
wait_drawing
type_text "camera.setPos -220 140 -220 45 -25"
press Return
press grave
xdotool keydown w
sleep 5
xdotool keyup w
xdotool keydown s
sleep 5
xdotool keyup s
echo "flight-4097 $start $EPOCHREALTIME" >>"$MARKS"
rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status")

kill -TERM "$APP_PID"
wait_exit 30
[ -s "$LOG" ] || fail "the swap timer wrote no log"

figures >"$WORK/figures"

echo "== the viewer's frames (interval between swaps, ms; load: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '{ printf "%-16s %4d frames  median %6.1f  slowest %6.1f\n", $1, $2, $3, $4 }' "$WORK/figures"
echo "resident memory after the flight: $((rss_kb / 1024)) MB"

views() { echo "$(fig "lod-$1-view0" 3) $(fig "lod-$1-view1" 3) $(fig "lod-$1-view2" 3)" | awk '{ print $1 + $2 + $3 }'; }
echo "== aims (ratios of this run)"
echo "4097 / 513, lod, three views summed   $(ratio "$(views 4097)" "$(views 513)")  (aim <= 1.25)"
echo "513 start view, lod / quadtree        $(ratio "$(fig lod-513-view0 3)" "$(fig quadtree-513 3)")  (aim <= 0.8)"
echo "4097 flight, slowest / median         $(ratio "$(fig flight-4097 4)" "$(fig flight-4097 3)")  (aim <= 3)"
echo "console open, full band / closed      $(ratio "$(fig console-open 3)" "$(fig quadtree-513 3)")  (aim <= 1.2)"

if [ -x "$BENCH_FRAME" ]; then
echo "== the same scenarios in process (bench_frame, medians of 3)"
out=$(cd "$WORK" && "$BENCH_FRAME" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.3 \
    --benchmark_filter='BM_QuadtreeFrame$|BM_StripFrame$|BM_ConsoleClosed|BM_ConsoleOpenFull$|BM_LodFrame/513|BM_LodViews' |
    grep _median)
echo "$out"
bench() { echo "$out" | awk -v n="$1_median" '$1 == n { print $2 }'; }
tris() { echo "$out" | awk -v n="$1_median" '$1 == n { for (i = 1; i <= NF; i++) if ($i ~ /^triangles=/) { split($i, kv, "="); v = kv[2]; if (v ~ /k$/) v *= 1000; print v + 0 } }'; }
echo "their triangles, 4097 / 513, three views  $(ratio "$(tris BM_LodViews/4097)" "$(tris BM_LodViews/513)")  (aim <= 1.5)"
echo "viewer / in process (aim <= 1.15 each):"
echo "  513 quadtree start view     $(ratio "$(fig quadtree-513 3)" "$(bench BM_QuadtreeFrame)")"
echo "  513 strips start view       $(ratio "$(fig strips-513 3)" "$(bench BM_StripFrame)")"
echo "  513 lod start view          $(ratio "$(fig lod-513-view0 3)" "$(bench BM_LodFrame/513)")"
echo "  513 lod three views         $(ratio "$(views 513)" "$(bench BM_LodViews/513)")"
echo "  4097 lod three views        $(ratio "$(views 4097)" "$(bench BM_LodViews/4097)")"
echo "  console open, full band     $(ratio "$(fig console-open 3)" "$(bench BM_ConsoleOpenFull)")"
else
    echo "(bench_frame not built: no comparison with the in-process figures)"
fi

renderers
