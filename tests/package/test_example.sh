#!/usr/bin/env bash
# An example program built against the installed package alone, as a program
# outside this tree would be: the libraries are installed into a temporary
# prefix (headers under include/dropconsole), examples/NAME is built from it
# with CMake (find_package) and with pkg-config, neither bringing an X11
# header into the program, and the CMake-built program is driven under a
# private Xvfb:
# open the console, set "sides" (with Ctrl+A on the way), see the shape
# change, close, quit.
#   test_example.sh SOURCE_DIR BUILD_DIR glut|sdl
SRC=$(readlink -f "${1:?usage: $0 source-dir build-dir glut|sdl}")
BUILD=$(readlink -f "${2:?}")
NAME=${3:?}
source "$SRC/tests/e2e/lib.sh" /dev/null # BIN is the example, once it is built

source "$SRC/tests/package/lib.sh"
build_example "$NAME"


start_xvfb
start_app
find_window "$( [ "$NAME" = glut ] && echo "GLUT console example" || echo "SDL console example" )"

# A triangle with a corner at the top: the centre is orange, the point below
# its base black. An octagon reaches below it, under the open console's band.
wait_colour 318 238 "$ORANGE" "first frame"
wait_colour 318 406 "$BLACK" "triangle"
wait_colour 10 10 "$BLACK" "no console yet"

press grave
wait_colour 10 10 "$BAND" "console opened"
# Typed out of order: Ctrl+A (the modifier as the window system reports it)
# puts the cursor at the start of the line.
type_text "= 8"
press ctrl+a
type_text "sides "
press Return
wait_colour 318 406 "$ORANGE" "octagon after sides = 8"

press grave
wait_colour 10 10 "$BLACK" "console closed"
press Escape
wait_exit 20
expect "[ $APP_STATUS = 0 ]" "exit status"
expect "grep -qx 'sides = 8' '$WORK/.cvar_history'" "history saved at exit"
echo "PASS $NAME example"
