# A bound key whose command throws, in the real viewer. An allocation can
# fail after the memory check passed (another process took the memory, or
# the system does not overcommit): a preloaded operator new refuses blocks of
# 256 MB and more, so F9's terrain.generate at 4097 x 4097 throws
# std::bad_alloc from the key's commands. The viewer ends the ordinary way,
# the files saved: the history holds the lines typed before, nothing of the
# key's (a key leaves no history entry, also when its command throws), and
# the binding is kept.
source "$(dirname "$0")/lib.sh" "$1"

cat >"$WORK/refuse.cpp" <<'CPP'
#include <cstdlib>
#include <new>
void* operator new(std::size_t n)
{
    void* p = n < (std::size_t(256) << 20) ? std::malloc(n ? n : 1) : nullptr;
    if (!p)
        throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
CPP
g++ -shared -fPIC -O2 -o "$WORK/librefuse.so" "$WORK/refuse.cpp" || fail "the allocation shim did not build"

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
wait_exit 60
expect "[ $APP_STATUS = 1 ]" "the failed frame ends the viewer with status 1 (got $APP_STATUS)"
grep -q 'a frame failed (std::bad_alloc)' "$WORK/stderr" || fail "the failure on stderr: $(cat "$WORK/stderr")"
grep -qx 'echo typed; bind f9 "echo pressed; terrain.size = 4097; terrain.generate"' \
    "$WORK/.cvar_history" || fail "the typed line in the saved history"
grep -qx 'echo pressed\|terrain.size = 4097\|terrain.generate' "$WORK/.cvar_history" &&
    fail "the key's commands entered the history"
grep -qx 'bind f9 "echo pressed; terrain.size = 4097; terrain.generate"' "$WORK/.console_binds" ||
    fail "F9's binding saved"
echo "ok"
