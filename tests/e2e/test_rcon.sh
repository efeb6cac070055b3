#!/usr/bin/env bash
# The viewer's remote console driven by existing RCON clients from npm
# (installed into the build tree by install_rcon_clients.sh): rcon-srcds logs
# in, runs terrain.info and gets its text, is refused with a wrong password,
# and gets a long help answer split over packets, complete and in order;
# rcon-client (Minecraft's variant) works for short answers only. The
# password never reaches the history or the settings file.
source "$(dirname "$0")/lib.sh" "$1"
HERE=$(cd "$(dirname "$0")" && pwd)
MODULES=${RCON_NODE_MODULES:-}
if ! command -v node >/dev/null || [ ! -d "$MODULES/rcon-srcds" ] || [ ! -d "$MODULES/rcon-client" ]; then
    echo "SKIP: node or the npm packages rcon-srcds and rcon-client are missing (npm could not reach the registry?)"
    exit 77
fi

PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
PASSWORD=e2e-Pa55
printf 'console.history.MaxHistory = 2000\nrcon.password = %s\nrcon.port = %s\n' "$PASSWORD" "$PORT" >"$WORK/initial.script"
# A help file of 300 lines: about 14 kB of answer, four packets.
for i in $(seq 300); do printf 'help line %03d: %s\n' "$i" "........................................"; done >"$WORK/helpfile.txt"

rcon() { # rcon CLIENT PASSWORD COMMAND
    node "$HERE/rcon_clients.js" "$MODULES" "$1" "$PORT" "$2" "$3"
}

start_xvfb
start_app
wait_window level
listening=0
for _ in $(seq 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1).close()" 2>/dev/null; then
        listening=1; break
    fi
    sleep 0.1
done
expect "[ $listening = 1 ]" "the viewer listens on 127.0.0.1:$PORT"

info=$(rcon srcds "$PASSWORD" terrain.info) || fail "rcon-srcds terrain.info: $info"
[[ "$info" =~ ^Seed:\ [0-9]+\ +Size:\ 513\ x\ 513\ +Heights:.*Polys:\ [0-9]+$ ]] ||
    fail "terrain.info over rcon-srcds: '$info'"

refused=$(rcon srcds wrong-password terrain.info)
expect "[ $? = 3 ]" "rcon-srcds refused with a wrong password: $refused"
expect "[ \"$refused\" = 'refused: Unable to authenticate' ]" "rcon-srcds's refusal: $refused"

rcon srcds "$PASSWORD" help >"$WORK/help-answer.txt" || fail "rcon-srcds help: $(cat "$WORK/help-answer.txt")"
# The answer is every line help printed: the file's lines and the empty line
# after its last line break.
{ cat "$WORK/helpfile.txt"; echo; } >"$WORK/help-expected.txt"
cmp -s "$WORK/help-answer.txt" "$WORK/help-expected.txt" ||
    fail "help over rcon-srcds: $(wc -c <"$WORK/help-answer.txt") bytes, $(diff "$WORK/help-answer.txt" "$WORK/help-expected.txt" | head -5)"

# rcon-client takes the first packet after its login as the answer: short
# answers work, a long one ends after its first packet, and a wrong password
# shows only at the first command (the connection is closed).
short=$(rcon rcon-client "$PASSWORD" terrain.info) || fail "rcon-client terrain.info: $short"
expect "[ \"$short\" = \"$info\" ]" "terrain.info over rcon-client: $short"
rcon rcon-client "$PASSWORD" help >"$WORK/help-rcon-client.txt" || fail "rcon-client help"
first=$(wc -c <"$WORK/help-rcon-client.txt")
expect "[ $first -le 4096 ] && [ $first -gt 3000 ]" "rcon-client's help answer: its first packet ($first bytes)"
cmp -s "$WORK/help-rcon-client.txt" <(head -c "$first" "$WORK/help-expected.txt") || fail "rcon-client's help packet"
wrong=$(rcon rcon-client wrong-password terrain.info)
expect "[ $? = 3 ]" "rcon-client with a wrong password: $wrong"
expect "[ \"$wrong\" = 'refused: command: Connection closed' ]" "rcon-client's failure: $wrong"

# The viewer's log names each remote command; the typed console still works.
rcon srcds "$PASSWORD" "condump log.txt" >/dev/null || fail "condump over rcon"
grep -Eq '^rcon 127\.0\.0\.1:[0-9]+: terrain\.info$' "$WORK/log.txt" || fail "log: $(cat "$WORK/log.txt")"
grep -Eq '^rcon: 127\.0\.0\.1:[0-9]+ closed: a command before logging in$' "$WORK/log.txt" ||
    fail "rcon-client's command after a refused login: $(grep rcon "$WORK/log.txt")"
alive || fail "the viewer ended"

kill -TERM "$APP_PID"
wait_exit 10
expect "[ \"$APP_STATUS\" = 0 ]" "the viewer's exit status"
grep -q "<rcon.port>  $PORT " "$WORK/.console_settings" || fail "settings: $(grep rcon "$WORK/.console_settings")"
grep -q "rcon.password = \*\*\*\*\*\*\*\*" "$WORK/.cvar_history" || fail "history: $(cat "$WORK/.cvar_history")"
for file in .console_settings .cvar_history log.txt stdout stderr; do
    ! grep -q "$PASSWORD" "$WORK/$file" || fail "the password is in $file"
done
grep -q "rcon" "$WORK/.cvar_history" && ! grep -q "terrain.info\|condump" "$WORK/.cvar_history" ||
    fail "remote commands in the history: $(cat "$WORK/.cvar_history")"
echo "PASS rcon"
