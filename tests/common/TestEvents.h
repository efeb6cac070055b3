// SDL events as the window system would deliver them, for the input tests.
#pragma once

#include <SDL.h>

// Builds a key event with the type set both on the event and on its key member; every other field
// stays zero from the empty initialiser.
inline SDL_Event KeyEvent(Uint8 type, SDLKey sym, Uint16 unicode = 0, int mod = KMOD_NONE)
{
    SDL_Event e = {};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    e.key.keysym.mod = (SDLMod)mod;
    return e;
}
inline SDL_Event KeyDown(SDLKey sym, Uint16 unicode = 0, int mod = KMOD_NONE)
{
    return KeyEvent(SDL_KEYDOWN, sym, unicode, mod);
}
// A release carries no character and no modifiers.
inline SDL_Event KeyUp(SDLKey sym) { return KeyEvent(SDL_KEYUP, sym); }

inline SDL_Event MouseMotion(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.type = SDL_MOUSEMOTION;
    // Coordinates are cast to 16 bits unsigned, so negative values wrap.
    e.motion.x = (Uint16)x;
    e.motion.y = (Uint16)y;
    return e;
}

inline SDL_Event MouseButton(Uint8 button, Uint8 type = SDL_MOUSEBUTTONDOWN)
{
    SDL_Event e = {};
    e.type = type;
    e.button.type = type;
    e.button.button = button;
    // The state follows the type: pressed for a down event, released for any other type.
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event Focus(int gain)
{
    SDL_Event e = {};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    // Only input focus is marked as changing; a gain of 0 means it was lost.
    e.active.state = SDL_APPINPUTFOCUS;
    return e;
}

inline SDL_Event QuitEvent()
{
    SDL_Event e = {};
    e.type = SDL_QUIT;
    return e;
}
