// The console's keys for an SDL 1.2 program. Call SDL_EnableUNICODE(1) once
// the window is open, so that key events carry the typed character.
#pragma once

#include "console/DropConsole.h"

#include <SDL.h>

// Gives one event to the console. The back-quote key (with or without Shift)
// toggles it; while it is open every key press and release belongs to it
// (but the release of a key whose press went to the program before it opened),
// with the modifiers the key event carries, and so does the mouse wheel
// (three rows of scroll-back per notch). While it is closed, presses and
// releases of bound keys and mouse buttons run their bindings, and losing the
// focus ends every held action. Returns true when the console or a binding
// took the event: the program ignores it. Returns false for everything else
// (and always for SDL_QUIT, mouse motion, focus and window events): the
// program handles the event as usual. On X11, unless the program set the
// console's clipboard hook, the first key for the open console installs the
// X11 clipboard reader (console/X11Clipboard.h) for paste.
bool ConsoleHandleSDLEvent(DropConsole& console, const SDL_Event& event);
