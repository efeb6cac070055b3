#!/bin/bash
# Resident memory of the real viewer as a user meets it, against the console
# opened on an empty log, under a private Xvfb:
#
#   bash bench/console_memory.sh path/to/terrainview
#
#   typed line     a 250-character line typed into the input row (still shown)
#   long lines     that line run, then 10 more long lines and help four times
#   random keys    10,000 random printable keys, a line break every 60 or so
#
# Keys go in chunks with pauses (the viewer polls its events once per slow
# frame); a key lost now and then changes nothing that is measured.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1"

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status"; }

# Types TEXT quickly, in chunks the event queue holds, then lets frames pass.
type_fast() {
    local text=$1
    while [ -n "$text" ]; do
        xdotool type --delay 15 -- "${text:0:40}"
        text=${text:40}
        sleep 0.25
    done
    sleep 1
}

long_line() {
    local line="" i
    for i in $(seq 0 249); do
        line+=$(printf "\\$(printf '%03o' $((97 + (i * 7 + $1) % 26)))")
    done
    printf '%s' "$line"
}

RANDOM=4242
random_keys() {
    local keys="" c
    local chars='abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,=-_+*/()[]:;<>?!@#$%^&'
    for _ in $(seq "$1"); do
        if [ $((RANDOM % 60)) = 0 ]; then
            keys+=$'\n'
        else
            c=${chars:$((RANDOM % ${#chars})):1}
            keys+=$c
        fi
    done
    printf '%s' "$keys"
}

start_viewer
press grave
sleep 3
base=$(rss_kb)

type_fast "$(long_line 0)"
typed=$(rss_kb)

press Return
for i in $(seq 1 10); do
    type_fast "$(long_line "$i")"
    press Return
done
for _ in 1 2 3 4; do
    type_fast "help"
    press Return
done
sleep 2
lines=$(rss_kb)

type_fast "$(random_keys 10000)"
sleep 2
keys=$(rss_kb)

alive || fail "viewer ended during the measurement"
printf 'console open, empty log   %6.1f MB resident\n' "$(echo "$base / 1024" | bc -l)"
printf 'typed 250-character line  %+6.1f MB  (aim <= 8)\n' "$(echo "($typed - $base) / 1024" | bc -l)"
printf '10 long lines, help x4    %+6.1f MB  (aim <= 8)\n' "$(echo "($lines - $base) / 1024" | bc -l)"
printf '10,000 random keys        %+6.1f MB  (aim <= 8)\n' "$(echo "($keys - $base) / 1024" | bc -l)"
kill -TERM "$APP_PID"
wait_exit 20
