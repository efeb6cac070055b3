# Tiles and an image in the real viewer: two GeoTIFF halves of one grid
# (gdal_translate -srcwin), their names completed by Tab one after the
# other, imported as a mosaic; its colour relief (gdaldem color-relief,
# all red) draped and drawn, screenshot and the textured OBJ written.
source "$(dirname "$0")/lib.sh" "$1"

command -v gdaldem >/dev/null || fail "gdaldem missing (scripts/install-deps --test)"

wait_file() {
    local deadline=$(( $(date +%s) + 60 ))
    until [ -s "$WORK/$1" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$1 not written"
        alive || fail "program ended before $1 was written"
        sleep 0.2
    done
}

# A 160 x 100 grid of 10 m cells (UTM zone 14 N): a hill on a plain.
awk 'BEGIN {
    print "ncols 160\nnrows 100\nxllcorner 600000\nyllcorner 4000000\ncellsize 10\nNODATA_value -9999"
    for (r = 0; r < 100; r++) {
        line = ""
        for (c = 0; c < 160; c++)
            line = line sprintf("%d ", 500 + 200 * exp(-((c - 80)^2 + (r - 50)^2) / 600))
        print line
    }
}' >"$WORK/hill.asc"
gdal_translate -q -of GTiff -ot Int16 -a_srs EPSG:32614 "$WORK/hill.asc" "$WORK/hill.tif" || fail "gdal_translate"
gdal_translate -q -srcwin 0 0 80 100 "$WORK/hill.tif" "$WORK/westpart.tif" || fail "gdal_translate west"
gdal_translate -q -srcwin 80 0 80 100 "$WORK/hill.tif" "$WORK/eastpart.tif" || fail "gdal_translate east"
printf '0 220 20 20\n2000 220 20 20\n' >"$WORK/red.txt"
gdaldem color-relief -q "$WORK/hill.tif" "$WORK/red.txt" "$WORK/red.tif" || fail "gdaldem"

start_viewer
press grave
sleep 0.5
# Each file name completes in turn.
type_text "terrain.import wes"
press Tab
type_text " eas"
press Tab
type_text " 257"
press Return
sleep 1
type_text "terrain.info"
press Return
type_text "condump mosaic.txt"
press Return
wait_file mosaic.txt
expect "grep -q '^Imported a mosaic of 2 files (westpart.tif, eastpart.tif): 160 x 100 samples' $WORK/mosaic.txt" \
    "the two completed names imported as a mosaic"
expect "grep -q '^Files: westpart.tif, eastpart.tif  Size: 257 x 257' $WORK/mosaic.txt" "terrain.info names the files"
type_text "terrain.colors = 1"
press Return
press grave
sleep 1
shot palette
press grave
sleep 0.5
type_text "terrain.drape red.tif"
press Return
type_text "screenshot draped.png"
press Return
press grave
wait_file draped.png
sleep 1
shot drawn
read -r r g b <<<"$(mean_rgb drawn 312 380 400 80)"
expect "[ $r -gt $((g + 40)) ] && [ $r -gt $((b + 40)) ]" "the draped terrain is red ($r $g $b)"
read -r r g b <<<"$(mean_rgb palette 312 380 400 80)"
expect "! { [ $r -gt $((g + 40)) ] && [ $r -gt $((b + 40)) ]; }" "the palette's terrain was not red ($r $g $b)"
read -r r g b <<<"$(/usr/bin/convert "$WORK/draped.png" -crop 400x80+312+380 +repage -scale '1x1!' -depth 8 \
    -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:)"
expect "[ $r -gt $((g + 40)) ]" "the screenshot shows the drape ($r $g $b)"
press grave
sleep 0.5
type_text "terrain.export mesh.obj"
press Return
wait_file mesh.obj
type_text "quit"
press Return
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"
expect "[ \"$(head -n2 "$WORK/mesh.obj")\" = \"$(printf 'mtllib mesh.mtl\nusemtl drape')\" ]" "the OBJ names its material"
expect "[ $(grep -c '^vt ' "$WORK/mesh.obj") = $(grep -c '^v ' "$WORK/mesh.obj") ]" "a texture coordinate per vertex"
expect "grep -q '^map_Kd mesh.png$' $WORK/mesh.mtl" "the material's image"
expect "[ \"$(identify -format '%w %h' "$WORK/mesh.png")\" = '257 160' ]" "the texture beside it (the data's 257 x 160 samples)"
echo "ok"
