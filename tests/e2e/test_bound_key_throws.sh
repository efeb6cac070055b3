# A bound key whose command throws, in the real viewer. An allocation can
# fail after the memory check passed (another process took the memory, or
# the system does not overcommit): a preloaded operator new refuses blocks of
# 256 MB and more (build_refuse_shim), so F9's terrain.generate at 4097 x 4097 throws
# std::bad_alloc from the key's commands. The viewer reports it and goes on:
# the console still echoes and keeps what is typed next, the terrain stays
# the one it had, and at quit the history holds the typed lines, nothing of
# the key's (a key leaves no history entry, also when its command throws),
# and the binding is kept.
source "$(dirname "$0")/lib.sh" "$1"

build_refuse_shim

start_xvfb
LD_PRELOAD="$WORK/librefuse.so" start_app
wait_window
wait_terrain
press grave
sleep 0.5
type_text "echo typed; bind f9 \"echo pressed; terrain.size = 4097; terrain.generate\""
press Return
press grave
sleep 0.5
press F9
sleep 1
alive || fail "the viewer ended at the key's failure"
press grave
sleep 0.5
type_text "echo after; terrain.info; condump after.txt"
press Return
sleep 0.5
grep -qx 'Error: not enough memory for that command.' "$WORK/after.txt" ||
    fail "the failure reported in the log: $(cat "$WORK/after.txt")"
grep -qx 'after' "$WORK/after.txt" || fail "a line typed after the failure runs"
grep -q '513 x 513' "$WORK/after.txt" || fail "the terrain on screen kept: $(grep -i size "$WORK/after.txt")"
type_text "quit"
press Return
wait_exit 60
expect "[ $APP_STATUS = 0 ]" "quit ends the viewer with status 0 (got $APP_STATUS)"
grep -qx 'echo typed; bind f9 "echo pressed; terrain.size = 4097; terrain.generate"' \
    "$WORK/.cvar_history" || fail "the typed line in the saved history"
grep -qx 'echo after; terrain.info; condump after.txt' "$WORK/.cvar_history" ||
    fail "the line typed after the failure in the saved history"
grep -qx 'echo pressed\|terrain.size = 4097\|terrain.generate' "$WORK/.cvar_history" &&
    fail "the key's commands entered the history"
grep -qx 'bind f9 "echo pressed; terrain.size = 4097; terrain.generate"' "$WORK/.console_binds" ||
    fail "F9's binding saved"
echo "ok"
