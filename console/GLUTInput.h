// The console's keys for a GLUT program: call these first from the program's
// glutKeyboardFunc, glutSpecialFunc, glutKeyboardUpFunc, glutSpecialUpFunc,
// glutMouseFunc, glutEntryFunc and glutWindowStatusFunc callbacks. For held actions (+forward) call
// glutIgnoreKeyRepeat(1), so that holding a key sends one press.
#pragma once

#include "console/DropConsole.h"

// A key from the keyboard callback. Back-quote (or ~) toggles the console;
// while it is open every key goes to it, with the modifiers GLUT reports;
// while it is closed a bound key runs its binding.
// Returns true when the console or a binding took the key: the program
// ignores it; false otherwise: the program handles the key as usual. With a
// display, unless the program set the console's clipboard hook, the first key
// for the open console installs the X11 clipboard reader (console/X11Clipboard.h).
bool ConsoleGlutKeyboard(DropConsole& console, unsigned char key, int x, int y);

// The same for a key from the special callback (arrows, Page Up/Down, Home,
// End, function keys): true while the console is open or when a binding took it.
bool ConsoleGlutSpecial(DropConsole& console, int key, int x, int y);

// Key releases from the keyboard-up and special-up callbacks: true when the
// release ended a bound key's press (or the console is open), false otherwise;
// false too for the release of a key whose press went to the program before
// the console opened.
// A release ends the press of the same key whatever Shift did in between
// ('!' down, '1' up), by the key's unshifted character on a US layout.
bool ConsoleGlutKeyboardUp(DropConsole& console, unsigned char key, int x, int y);
bool ConsoleGlutSpecialUp(DropConsole& console, int key, int x, int y);

// A mouse button (the wheel is buttons 3 and 4) from the mouse callback while
// the console is closed: true when a binding took it.
bool ConsoleGlutMouse(DropConsole& console, int button, int state, int x, int y);

// GLUT reports no loss of keyboard focus: from the entry callback (the
// pointer left the window, GLUT_LEFT) and the window-status callback (the
// window hidden or fully covered) every held action ends, as if all keys went
// up. True when it did; the program goes on with its own handling.
bool ConsoleGlutEntry(DropConsole& console, int state);
bool ConsoleGlutWindowStatus(DropConsole& console, int state);
