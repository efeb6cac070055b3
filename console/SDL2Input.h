// The console's input for an SDL2 program: hand every event to
// ConsoleHandleSDL2Event first, and skip the ones it took.
#pragma once

#include "console/DropConsole.h"

#include <SDL.h>

// Gives one event to the console. The key left of 1 (the back-quote key on a
// US keyboard, found by its scancode so that it works on every layout)
// toggles the console, and the character it types is not typed into the
// line. While the console is open it takes every key press and release
// (navigation, editing and Ctrl keys with the modifiers the key event
// carries), but the release of a key that went down to the program before
// the console opened is the program's; it takes the characters of
// SDL_TEXTINPUT (those outside 32..126 are left out, one per code point;
// a Ctrl or Alt chord the console has no action for types what the layout
// makes of it, as Option on macOS and AltGr on Windows do) and the mouse
// wheel (three rows of scroll-back per notch). It starts SDL's text input
// when it opens, if off, and on closing leaves it as the program had it. While it is closed, presses and releases of bound keys, mouse
// buttons and wheel notches run their bindings. Losing the focus
// (SDL_WINDOWEVENT_FOCUS_LOST) ends every held action. Returns true when the
// console or a binding took the event: the program ignores it; false for
// everything else (always for SDL_QUIT, window events and mouse motion).
// Unless the program set the console's clipboard hook, the first event
// installs one that pastes from SDL_GetClipboardText.
bool ConsoleHandleSDL2Event(DropConsole& console, const SDL_Event& event);
