# A flight over a 4097 x 4097 terrain with terrain.lod 1 and hud.fps: low
# over the ground at speed 20, W held for 5 s, then S for 5 s, from 1200
# units east of the terrain's centre looking west, so that the terrain is in
# view for most of the way (20 units a frame cross it in 26 frames).
# The program keeps drawing, the picture shows terrain and the hud line. The
# frame times (each frame's end taken at the buffer swap by a preloaded hook)
# and the resident memory are printed, not judged: a test is no measurement
# on a shared machine (the figures of the aims come from quiet runs). Where
# the viewer has no terrain sizes, the flight is over the start-up terrain.
source "$(dirname "$0")/lib.sh" "$1"

cat >"$WORK/swaptime.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
/* Logs the monotonic time of every buffer swap, in nanoseconds. */
void SDL_GL_SwapBuffers(void)
{
    static void (*real)(void);
    static FILE* log;
    struct timespec t;
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    if (!log && getenv("SWAP_LOG"))
        log = fopen(getenv("SWAP_LOG"), "w");
    real();
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (log) {
        fprintf(log, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
        fflush(log);
    }
}
EOF
cc -shared -fPIC -O2 -o "$WORK/swaptime.so" "$WORK/swaptime.c" -ldl || fail "could not build the swap hook"

start_xvfb
START_NS=$(date +%s%N)
(cd "$WORK" && SDL_AUDIODRIVER=dummy SWAP_LOG="$WORK/swaps" LD_PRELOAD="$WORK/swaptime.so" \
    exec "$BIN" >"$WORK/stdout" 2>"$WORK/stderr") &
APP_PID=$!
wait_window
wait_terrain

press grave
sleep 0.5
for line in "terrain.size = 4097" "terrain.seed = 777" "terrain.randScale = 30" "terrain.generate" \
            "terrain.lod = 1" "hud.fps = 1" "camera.setPos 1200 45 0 180 0"; do
    type_text "$line"
    press Return
done
sleep 3 # the new terrain is generated, its chunk tree built
press grave
sleep 1
for _ in $(seq 19); do
    xdotool key space
    sleep 0.05
done
sleep 1

rss_peak=0
sample_rss() {
    local kb
    kb=$(awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null || echo 0)
    [ "${kb:-0}" -gt "$rss_peak" ] && rss_peak=$kb
}
from=$(wc -l <"$WORK/swaps")
xdotool keydown w
sleep 0.5
shot flying # the terrain ahead, a few hundred units away
for _ in $(seq 9); do sleep 0.5; sample_rss; done
xdotool keyup w
xdotool keydown s
for _ in $(seq 10); do sleep 0.5; sample_rss; done
xdotool keyup s
to=$(wc -l <"$WORK/swaps")
shot back

# Frame times of the flight: differences of successive swaps.
read -r frames median slowest < <(sed -n "$((from + 1)),${to}p" "$WORK/swaps" |
    awk 'NR > 1 { print ($1 - prev) / 1e6 } { prev = $1 }' | sort -n |
    awk '{ t[NR] = $1 } END { printf "%d %.1f %.1f\n", NR, t[int((NR + 1) / 2)], t[NR] }')
echo "flight: $frames frames, median $median ms, slowest $slowest ms, resident peak $((rss_peak / 1024)) MB"
expect "[ $frames -ge 20 ]" "frames drawn during the flight"
alive || fail "the program ended during the flight"
expect "[ $(drawn_pixels flying) -gt 5000 ]" "terrain in view while flying"
# The hud line: white pixels at the top-right.
expect "[ $(mean_rgb back 724 0 300 20 | awk '{print $1}') -gt 5 ]" "hud line at the top-right"

press Escape
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"
