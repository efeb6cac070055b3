# Takes the pictures for the README (not a test): the terrain, and the
# console open over it with a few commands and a completion listing.
#
#   bash tests/e2e/screenshots.sh path/to/terrainview [output-dir]
source "$(dirname "$0")/lib.sh" "$1"
out=$(readlink -f "${2:-$(dirname "$0")/../../docs}")

start_viewer
# start_viewer tilted the view 30 degrees down; raise it to 10 down.
xdotool mousemove --window "$WIN" 512 184
sleep 0.5
shot terrain
cp "$WORK/terrain.png" "$out/screenshot.png"

press grave
sleep 0.3
for line in "camera.getPos" "polyCount" "terrain.randScale" "wireframe = 0"; do
    type_text "$line"
    press Return
done
type_text "terrain."
press Tab
sleep 0.5
shot console
cp "$WORK/console.png" "$out/console.png"

press grave
sleep 0.3
press Escape
wait_exit 10
echo "wrote $out/screenshot.png and $out/console.png"
