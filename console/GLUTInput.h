// The console's keys for a GLUT program: call these first from the program's
// glutKeyboardFunc and glutSpecialFunc callbacks.
#pragma once

#include "console/DropConsole.h"

// A key from the keyboard callback. Back-quote (or ~) toggles the console;
// while it is open every key goes to it, with the modifiers GLUT reports.
// Returns true when the console took the key: the program ignores it; false
// otherwise: the program handles the key as usual. With a display, unless the
// program set the console's clipboard hook, the first key for the open
// console installs the X11 clipboard reader (console/X11Clipboard.h).
bool ConsoleGlutKeyboard(DropConsole& console, unsigned char key, int x, int y);

// The same for a key from the special callback (arrows, Page Up/Down, Home,
// End): true while the console is open, false otherwise.
bool ConsoleGlutSpecial(DropConsole& console, int key, int x, int y);
