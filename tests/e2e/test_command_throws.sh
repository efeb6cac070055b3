# A command that throws where no key handler is on the stack, in the real
# viewer: in the start-up script (run inside the first frame's console
# drawing), in a script loaded with script.load, and after a wait (resumed by
# a later frame). With build_refuse_shim preloaded, terrain.generate at
# 4097 x 4097 throws std::bad_alloc. Each failure is an Error line in the log,
# the commands after it run, and the viewer goes on with its terrain.
source "$(dirname "$0")/lib.sh" "$1"

build_refuse_shim
printf 'terrain.size = 4097\nterrain.generate\necho after start\n' >"$WORK/initial.script"
printf 'terrain.generate\necho after script\n' >"$WORK/big.script"

start_xvfb
LD_PRELOAD="$WORK/librefuse.so" start_app
wait_window
wait_terrain
sleep 1
alive || fail "the viewer ended at the start-up script's failure"
press grave
sleep 0.5
type_text "script.load big.script"
press Return
sleep 1
alive || fail "the viewer ended at the script's failure"
type_text "wait 3; terrain.generate; echo after wait"
press Return
sleep 2
alive || fail "the viewer ended at the failure after the wait"
type_text "terrain.info; condump log.txt"
press Return
sleep 0.5
[ "$(grep -cx 'Error: not enough memory for that command.' "$WORK/log.txt")" = 3 ] ||
    fail "three failures reported: $(cat "$WORK/log.txt")"
for line in 'after start' 'after script' 'after wait'; do
    grep -qx "$line" "$WORK/log.txt" || fail "the commands after a failure run: $line"
done
grep -q '513 x 513' "$WORK/log.txt" || fail "the terrain on screen kept: $(grep -i size "$WORK/log.txt")"
type_text "quit"
press Return
wait_exit 60
expect "[ $APP_STATUS = 0 ]" "quit ends the viewer with status 0 (got $APP_STATUS)"
grep -q 'a frame failed' "$WORK/stderr" && fail "a frame failed: $(cat "$WORK/stderr")"
echo "ok"
