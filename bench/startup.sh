#!/bin/bash
# Start-up time: from exec to the first frame handed to the window, the
# first SDL_GL_SwapBuffers to return (timed by bench/swap_timer.cpp, preloaded),
# held against a bare SDL window of the same size opened the same way
# (bench/bare_window.cpp). The two start in turn under one private Xvfb, after
# a start of each that is not counted; medians and their ratio are printed,
# and beside them the processor time each used until its first swap, which
# moves less than the wall clock when other work shares the cores.
#
#   bash bench/startup.sh path/to/terrainview [runs]
#
# The timer and the bare window are taken from the build's bench/ folder
# (beside the app/ folder that holds terrainview).
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
runs=${2:-7}
bench_dir=$(dirname "$BIN")/../bench
TIMER=$(readlink -f "$bench_dir/libswap_timer.so")
BARE=$(readlink -f "$bench_dir/bare_window")
[ -f "$TIMER" ] && [ -x "$BARE" ] || fail "build swap_timer and bare_window first"

# "wall cpu": milliseconds from exec of $1 to the end of its first swap, and
# of processor time until then; the program is then told to quit.
first_swap_ms() {
    rm -f "$WORK/swap"
    (cd "$WORK" && SDL_AUDIODRIVER=dummy LD_PRELOAD="$TIMER" SWAP_TIMER_OUT="$WORK/swap" \
        SWAP_TIMER_START=$EPOCHREALTIME exec "$1" >/dev/null 2>&1) &
    APP_PID=$!
    until [ -s "$WORK/swap" ]; do
        alive || fail "$1 ended before its first swap"
        sleep 0.01
    done
    kill -TERM "$APP_PID"
    wait_exit 10
    rm -f "$WORK"/.cvar_history "$WORK"/.console_settings
    cat "$WORK/swap"
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

start_xvfb
first_swap_ms "$BARE" >/dev/null
first_swap_ms "$BIN" >/dev/null
bare=()
viewer=()
bare_cpu=()
viewer_cpu=()
for _ in $(seq "$runs"); do
    read -r wall cpu <<<"$(first_swap_ms "$BARE")"
    bare+=("$wall")
    bare_cpu+=("$cpu")
    read -r wall cpu <<<"$(first_swap_ms "$BIN")"
    viewer+=("$wall")
    viewer_cpu+=("$cpu")
done
echo "first swap, bare window, ms:  ${bare[*]}"
echo "first swap, terrainview, ms:  ${viewer[*]}"
awk -v b="$(median "${bare[@]}")" -v v="$(median "${viewer[@]}")" \
    'BEGIN { printf "median: bare window %.0f ms, terrainview %.0f ms, ratio %.2f (aim <= 1.2)\n", b, v, v / b }'
awk -v b="$(median "${bare_cpu[@]}")" -v v="$(median "${viewer_cpu[@]}")" \
    'BEGIN { printf "processor time until then: bare window %.0f ms, terrainview %.0f ms, ratio %.2f\n", b, v, v / b }'
