# The private X server of the test, benchmark and end-to-end scripts (sourced,
# not run):
#
#   source scripts/xvfb.sh
#   start_private_xvfb [LOG]   a 1024 x 768 x 24 Xvfb on a free display, extra
#                              options in XVFB_ARGS, its messages in LOG
#                              (default: none); sets XVFB_PID and exports
#                              DISPLAY; returns 1 if it is not up within 10 s
#
# Ending it is the caller's: kill "$XVFB_PID".

# The server picks a free display itself and reports it on fd 3, so scripts
# running in parallel never share a screen. But servers that start together
# race for the same display number, and the loser can leave the winner
# unreachable for new connections: start them one at a time. -noreset: like a
# desktop's server, it stays up when its last client leaves, instead of
# resetting while the next client connects.
start_private_xvfb() {
    local log=${1:-/dev/null} displayfile
    displayfile=$(mktemp)
    exec 4>/tmp/terrainview-e2e-xvfb.lock
    flock 4
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset ${XVFB_ARGS:-} \
        3>"$displayfile" 4>&- >/dev/null 2>"$log" &
    XVFB_PID=$!
    for _ in $(seq 200); do
        [ -s "$displayfile" ] && break
        sleep 0.05
    done
    flock -u 4
    exec 4>&-
    if [ ! -s "$displayfile" ]; then
        rm -f "$displayfile"
        return 1
    fi
    export DISPLAY=":$(head -n1 "$displayfile")"
    rm -f "$displayfile"
}
