# Real elevation data in the real viewer: a GeoTIFF that GDAL writes from an
# Esri grid is imported, drawn (the picture changes) and exported; the
# heightmap has the size terrain.import chose and carries the imported
# heights' range, and importing that PNG again gives the same export.
source "$(dirname "$0")/lib.sh" "$1"

command -v gdal_translate >/dev/null || fail "gdal_translate missing (scripts/install-deps --test)"

wait_file() {
    local deadline=$(( $(date +%s) + 60 ))
    until [ -s "$WORK/$1" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$1 not written"
        alive || fail "program ended before $1 was written"
        sleep 0.2
    done
}

# A 200 x 120 grid of 10 m cells: a 300 m hill on a 500 m plain, its top
# at column 60, row 40 (north-west of the centre).
awk 'BEGIN {
    print "ncols 200\nnrows 120\nxllcorner 600000\nyllcorner 4000000\ncellsize 10\nNODATA_value -9999"
    for (r = 0; r < 120; r++) {
        line = ""
        for (c = 0; c < 200; c++)
            line = line sprintf("%d ", 500 + 300 * exp(-((c - 60)^2 + (r - 40)^2) / 800))
        print line
    }
}' >"$WORK/hill.asc"
gdal_translate -q -of GTiff -ot Int16 "$WORK/hill.asc" "$WORK/hill.tif" || fail "gdal_translate"

start_viewer
shot generated
press grave
sleep 0.5
type_text "terrain.import hill.tif"
press Return
sleep 1
press grave
sleep 1
shot imported
expect "[ $(differing generated imported 0 200 1024 568) -gt 50000 ]" "the imported terrain is drawn in place of the generated one"
expect "[ $(drawn_pixels imported) -gt 100000 ]" "the imported terrain fills the view"
press grave
sleep 0.5
type_text "terrain.export hill.png"
press Return
wait_file hill.png
type_text "terrain.export hill.obj"
press Return
wait_file hill.obj
type_text "terrain.import hill.png"
press Return
type_text "terrain.export again.png"
press Return
wait_file again.png
type_text "quit"
press Return
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"

expect "[ \"$(identify -format '%w %h %z' "$WORK/hill.png")\" = '257 257 16' ]" "a 257 x 257 16-bit heightmap"
# Heights in units: 512 units span the 1990 m extent, so 500 m is 128.64.
range=$(identify -format '%[HeightRange]' "$WORK/hill.png")
read -r low high <<<"$range"
expect "awk 'BEGIN { exit !($low > 128.6 && $low < 128.7 && $high > 205.7 && $high < 205.9) }'" "height range carried in the PNG ($range)"
expect "[ \"$(identify -format '%[HeightRange]' "$WORK/again.png")\" = \"$range\" ]" "the PNG imported again keeps its range"
cmp -s <(/usr/bin/convert "$WORK/hill.png" gray:- | md5sum) <(/usr/bin/convert "$WORK/again.png" gray:- | md5sum) ||
    fail "hill.png imported and exported again differs"
expect "[ $(grep -c '^v ' "$WORK/hill.obj") -gt 100 ]" "mesh exported"
expect "[ \"$(awk '/^v / { if ($2 > m) m = $2 } END { print m }' "$WORK/hill.obj")\" = 512 ]" "x of the mesh in units (0 .. 512)"
echo "ok"
