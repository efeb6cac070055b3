#!/bin/bash
# The remote console's cost to the real viewer: the viewer runs under a
# private Xvfb with the swap timer preloaded (bench/swap_timer.cpp logs every
# SDL_GL_SwapBuffers) and its remote console listening on 127.0.0.1; Python
# clients (bench/rcon_clients.py) send terrain.info.
#
#   bash bench/rcon.sh path/to/terrainview [runs]     (default 3 runs)
#
# Each run, one viewer: 8 s of frames without clients (the floor), then 1,000
# commands from one client one after another (the frames between a command's
# sending and its answer), then 1,000 commands from 8 clients at once (each
# frame from the first client's connection to the last answer against the
# floor's median), and the viewer's resident memory before
# and after the clients. Aims: the answer within two frames (median), no
# frame under load above 1.2 x the floor's median, memory within 2 MB.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
RUNS=${2:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
TIMER=$(readlink -f "$(dirname "$BIN")/../bench/libswap_timer.so")
[ -f "$TIMER" ] || fail "build swap_timer first"
PASSWORD=bench-password

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status"; }

start_xvfb
echo "load before: $(uptime)"
for run in $(seq "$RUNS"); do
    dir="$WORK/run$run"
    mkdir -p "$dir"
    PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf '%s\nrcon.password = %s\nrcon.port = %s\n' "${RCON_BENCH_SETUP:-}" "$PASSWORD" "$PORT" >"$dir/initial.script"
    (cd "$dir" && SDL_AUDIODRIVER=dummy LD_PRELOAD="$TIMER" SWAP_TIMER_LOG="$dir/swaps" \
        exec "$BIN" >"$dir/stdout" 2>"$dir/stderr") &
    APP_PID=$!
    wait_window level
    sleep 3
    start=$EPOCHREALTIME; sleep 8; echo "idle $start $EPOCHREALTIME" >"$dir/marks"
    rss_start=$(rss_kb)
    python3 "$HERE/rcon_clients.py" latency "$PORT" "$PASSWORD" 1000 "$dir/latency" || fail "latency clients"
    python3 "$HERE/rcon_clients.py" load "$PORT" "$PASSWORD" 8 125 "$dir/load" || fail "load clients"
    echo "load $(cat "$dir/load.window")" >>"$dir/marks"
    sleep 1
    rss_end=$(rss_kb)
    kill -TERM "$APP_PID"
    wait_exit 20
    echo "run $run:"
    python3 "$HERE/rcon_clients.py" report "$dir/swaps" "$dir/marks" "$dir/latency" "$dir/load"
    echo "resident memory: $((rss_start / 1024)) MB before the clients, $(( (rss_end - rss_start) )) kB more after 2,000 commands (aim <= 2048 kB)"
done
echo "load after: $(uptime)"
