# The console's line editor in the real viewer: Ctrl+V and Shift+Insert paste
# the X clipboard (xclip owns it) and a line break in it runs the line; the
# kill buffer, word moves, reverse search and file-name completion build the
# next commands; the wheel scrolls the log and back; Ctrl+L empties the log.
# The history file written at exit shows every line that ran.
source "$(dirname "$0")/lib.sh" "$1"

XCLIP_PID=""
# Owns the CLIPBOARD selection with the given text until the next owner takes
# it over; returns once a reader gets the text back.
own_clipboard() {
    [ -n "$XCLIP_PID" ] && kill "$XCLIP_PID" 2>/dev/null
    printf '%s' "$1" >"$WORK/clip.txt"
    xclip -quiet -selection clipboard "$WORK/clip.txt" 2>/dev/null &
    XCLIP_PID=$!
    for _ in $(seq 100); do
        [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && return
        sleep 0.1
    done
    fail "xclip did not take the clipboard"
}

# Screenshots NAME until the black share below the band compares to a bound
# (wait_black -gt 40 NAME MESSAGE).
wait_black() {
    local deadline=$(( $(date +%s) + 20 ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot "$3"
        [ "$(black_percent "$3" 0 600 1024 168)" "$1" "$2" ] && return
        sleep 0.2
    done
    fail "$4 ($(black_percent "$3" 0 600 1024 168)% black, bound $1 $2)"
}

# Screenshots NAME until the log area stops changing between two of them: the
# viewer has handled the keys sent before (frames are slow on a loaded machine).
settle() {
    local deadline=$(( $(date +%s) + 20 ))
    shot "$1"
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.3
        cp "$WORK/$1.png" "$WORK/previous.png"
        shot "$1"
        [ "$(differing previous "$1" 0 0 1024 550)" = 0 ] && return
    done
    fail "the log area of $1 kept changing"
}

# Screenshots NAME until its log area differs from REF's (wait_log change REF
# NAME MESSAGE), then lets it settle; or until it is the same (wait_log same).
wait_log() {
    local deadline=$(( $(date +%s) + 20 )) n
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shot "$3"
        n=$(differing "$2" "$3" 0 0 1024 550)
        if [ "$1" = same ] && [ "$n" = 0 ]; then return; fi
        if [ "$1" = change ] && [ "$n" -gt 2000 ]; then settle "$3"; return; fi
        sleep 0.2
    done
    fail "$4 ($n pixels differ)"
}

: >"$WORK/e2e_vars.xml" # an empty file for Tab to complete and save to overwrite

start_viewer
press grave
settle empty
filled=$(black_percent empty 0 600 1024 168)

# Ctrl+V: the first line runs (outlines), the second waits on the line.
own_clipboard "$(printf 'wireframe = 1\ncamera.getPos')"
press ctrl+v
wait_black -gt $((filled + 25)) wire "pasted \"wireframe = 1\" ran"

# The pasted rest is killed and yanked back behind "help ".
press ctrl+u
type_text "help "
press ctrl+y Return

# Ctrl+W drops the 5, Ctrl+Left twice lands after "terrain.", Ctrl+K kills the
# rest and Ctrl+Y puts it back.
type_text "terrain.randScale = 5"
press ctrl+w
type_text "70"
press ctrl+Left ctrl+Left ctrl+k ctrl+y Return

# Shift+Insert pastes without running: no line break.
own_clipboard "terrain.drawQuad = 1"
press shift+Insert Return

# Ctrl+R finds "wireframe = 1"; Right ends the search with it on the line.
press ctrl+r
type_text "wire"
press Right BackSpace
type_text "0"
press Return
wait_black -lt $((filled + 10)) unwired "\"wireframe = 0\" from the search ran"

# Tab completes the file name.
type_text "save e2e_v"
press Tab Return
for _ in $(seq 100); do
    grep -q 'wireframe' "$WORK/e2e_vars.xml" && break
    sleep 0.2
done
grep -q 'wireframe' "$WORK/e2e_vars.xml" || fail "save e2e_vars.xml wrote the variables"

# The wheel: up shows older rows, down comes back to the same picture.
type_text "help"
settle typed
press Return
wait_log change typed log "help printed its text"
xdotool click 4
wait_log change log up "wheel up moves the log"
xdotool click 5
wait_log same log down "wheel down brings the log back"

# Ctrl+L: the log area looks as when the console first opened.
press ctrl+l
wait_log same empty cleared "Ctrl+L leaves an empty log"

press grave
sleep 0.5
press Escape
wait_exit 10
kill "$XCLIP_PID" 2>/dev/null
expect "[ $APP_STATUS = 0 ]" "exit status"
expected=$(printf '%s\n' "wireframe = 1" "help camera.getPos" "terrain.randScale = 70" \
    "terrain.drawQuad = 1" "wireframe = 0" "save e2e_vars.xml" "help")
[ "$(cat "$WORK/.cvar_history")" = "$expected" ] ||
    fail "history file: $(cat "$WORK/.cvar_history")"
