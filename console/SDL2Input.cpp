// The SDL2 input adapter: key, text, wheel, button and focus events to the
// console's key entry points and to the bindings.
//
//   ConsoleHandleSDL2Event  the toggle key, then the open or the closed console
//   OpenConsoleKey          a key press for the open console
//   TypeText                SDL_TEXTINPUT's UTF-8 as console characters
//   BindKeyOfKeycode        an SDL key code to the bindings' key code
//   BindingEvent            keys, buttons, wheel and focus while closed
//   SyncTextInput           SDL's text input on while the console is open
//   UseSDLClipboard         paste from SDL_GetClipboardText
//   ProgramKeyRelease       releases of keys the program saw go down
#include "console/SDL2Input.h"

#include "console/KeyDispatch.h"

namespace {

// The adapter's state between events (one console per program).
struct SDL2InputState {
    bool textInputOn;   // the console holds SDL's text input on
    bool programTextInput; // the program had it on when the console opened
    bool dropText;      // the toggle key was just pressed: its text is not typed
    SDL_Keycode chordKey; // the Ctrl or Alt chord just pressed (0: none)
    bool clipboardAsked;
    char* clipboardText; // SDL_GetClipboardText's last answer, freed at the next
    bool programHolds[SDL_NUM_SCANCODES]; // went down while closed, to the program
};
SDL2InputState state;

int KeyModifiers(Uint16 mod)
{
    int bits = 0;
    if (mod & KMOD_SHIFT)
        bits |= ConsoleMod::Shift;
    if (mod & KMOD_CTRL)
        bits |= ConsoleMod::Ctrl;
    if (mod & KMOD_ALT)
        bits |= ConsoleMod::Alt;
    return bits;
}

bool NavigationKey(SDL_Keycode sym, ConsoleKey& code)
{
    switch (sym) {
    case SDLK_LEFT: code = ConsoleKey::Left; return true;
    case SDLK_UP: code = ConsoleKey::Up; return true;
    case SDLK_RIGHT: code = ConsoleKey::Right; return true;
    case SDLK_DOWN: code = ConsoleKey::Down; return true;
    case SDLK_PAGEUP: code = ConsoleKey::PageUp; return true;
    case SDLK_PAGEDOWN: code = ConsoleKey::PageDown; return true;
    case SDLK_HOME: code = ConsoleKey::Home; return true;
    case SDLK_END: code = ConsoleKey::End; return true;
    case SDLK_INSERT: code = ConsoleKey::Insert; return true;
    default: return false;
    }
}

// Keys that type a control character: SDL sends them no text.
int ControlCharacter(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_DELETE: return 127;
    default: return 0;
    }
}

// Printable key codes are the characters of the layout's unshifted keys.
void OpenConsoleKey(DropConsole& console, const SDL_Keysym& key)
{
    const int modifiers = KeyModifiers(key.mod);
    ConsoleKey code;
    if (NavigationKey(key.sym, code)) {
        console.SpecialFunc(code, modifiers);
        return;
    }
    if (const int c = ControlCharacter(key.sym)) {
        console.KeyboardFunc((unsigned char)c, modifiers);
        return;
    }
    // Ctrl and Alt chords are the console's keys, not text (Ctrl+letter as
    // its control code), where the console has an action for them. The text
    // such a chord still makes is the key's own character (X11 sends Alt+x
    // as "x"): dropped. A different character is what the layout typed with
    // the modifier (Option on macOS, AltGr reported as Ctrl+Alt on Windows:
    // '@', '[', '~'): typed.
    if ((modifiers & (ConsoleMod::Ctrl | ConsoleMod::Alt)) && key.sym > ' ' && key.sym < 127) {
        int c = key.sym;
        if ((modifiers & ConsoleMod::Ctrl) && c >= 'a' && c <= 'z')
            c &= 0x1f;
        const KeyAction action = CharacterAction((unsigned char)c, modifiers);
        if (action != KeyAction::Nothing && action != KeyAction::Type)
            console.KeyboardFunc((unsigned char)c, modifiers);
        state.chordKey = key.sym;
    }
}

// The text a chord's key makes by itself, in either case.
bool IsChordText(SDL_Keycode chordKey, const char* text)
{
    if (chordKey == 0 || text[0] == 0 || text[1] != 0)
        return false;
    const int c = (unsigned char)text[0];
    return c == chordKey || (c >= 'A' && c <= 'Z' && c - 'A' + 'a' == chordKey);
}

// One console character per code point: multi-byte sequences (and anything
// outside 32..126) are skipped whole, never typed as stray bytes.
void TypeText(DropConsole& console, const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        const unsigned char lead = *p++;
        if (lead >= 32 && lead < 127)
            console.KeyboardFunc(lead, 0);
        while ((*p & 0xc0) == 0x80) // continuation bytes of a wider code point
            p++;
    }
}

// The bindings' code of a key. Letters, digits and punctuation are their
// ASCII key codes in SDL2 (the character of the unshifted key).
int BindKeyOfKeycode(SDL_Keycode sym)
{
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return BindKey::F1 + (sym - SDLK_F1);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return BindKey::Kp0 + 1 + (sym - SDLK_KP_1);
    switch (sym) {
    case SDLK_KP_0: return BindKey::Kp0;
    case SDLK_UP: return BindKey::Up;
    case SDLK_DOWN: return BindKey::Down;
    case SDLK_LEFT: return BindKey::Left;
    case SDLK_RIGHT: return BindKey::Right;
    case SDLK_HOME: return BindKey::Home;
    case SDLK_END: return BindKey::End;
    case SDLK_PAGEUP: return BindKey::PageUp;
    case SDLK_PAGEDOWN: return BindKey::PageDown;
    case SDLK_INSERT: return BindKey::Insert;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return BindKey::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return BindKey::Ctrl;
    case SDLK_LALT: case SDLK_RALT: return BindKey::Alt;
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_EQUALS: return '=';
    case SDLK_KP_ENTER: return BindKey::Enter;
    default: break;
    }
    if (sym >= 0 && sym < 128 && !BindKeyName(sym).empty())
        return sym;
    return BindKey::NoKey;
}

int BindKeyOfButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return BindKey::Mouse1;
    case SDL_BUTTON_RIGHT: return BindKey::Mouse2;
    case SDL_BUTTON_MIDDLE: return BindKey::Mouse3;
    default: return BindKey::NoKey;
    }
}

// A wheel notch is a press and a release of its key.
bool BindWheel(DropConsole& console, const SDL_MouseWheelEvent& wheel)
{
    int y = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        y = -y;
    if (y == 0)
        return false;
    const int key = y > 0 ? BindKey::MWheelUp : BindKey::MWheelDown;
    const bool taken = console.BindKeyDown(key);
    console.BindKeyUp(key);
    return taken;
}

// While closed: presses and releases of keys and buttons, and wheel notches,
// go to the bindings.
bool BindingEvent(DropConsole& console, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN: return console.BindKeyDown(BindKeyOfKeycode(event.key.keysym.sym));
    case SDL_KEYUP: return console.BindKeyUp(BindKeyOfKeycode(event.key.keysym.sym));
    case SDL_MOUSEBUTTONDOWN: return console.BindKeyDown(BindKeyOfButton(event.button.button));
    case SDL_MOUSEBUTTONUP: return console.BindKeyUp(BindKeyOfButton(event.button.button));
    case SDL_MOUSEWHEEL: return BindWheel(console, event.wheel);
    default: return false;
    }
}

bool OpenConsoleEvent(DropConsole& console, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN: OpenConsoleKey(console, event.key.keysym); return true;
    case SDL_KEYUP: return true; // a key pressed for the console is not released in the program
    case SDL_TEXTINPUT: TypeText(console, event.text.text); return true;
    case SDL_TEXTEDITING: return true;
    case SDL_MOUSEWHEEL: {
        const int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        console.ScrollWheel(y);
        return true;
    }
    default: return false;
    }
}

// SDL's text input runs while the console is open, whoever opened it (a key,
// a binding, the program); closing it leaves text input as the program had
// it (SDL starts it with the video subsystem on desktops).
void SyncTextInput(DropConsole& console)
{
    if (console.IsOpen() == state.textInputOn)
        return;
    state.textInputOn = console.IsOpen();
    if (state.textInputOn) {
        state.programTextInput = SDL_IsTextInputActive();
        if (!state.programTextInput)
            SDL_StartTextInput();
    } else if (!state.programTextInput) {
        SDL_StopTextInput();
    }
}

// A key whose press went to the program while the console was closed is
// released to the program too, open or not: it would be held there forever.
// True when the event is such a release (it then no longer counts as held).
bool ProgramKeyRelease(const SDL_Event& event)
{
    const SDL_Scancode scancode = event.key.keysym.scancode;
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return false;
    const bool held = state.programHolds[scancode];
    state.programHolds[scancode] = false;
    return held;
}

void ProgramKeyPress(const SDL_Event& event)
{
    const SDL_Scancode scancode = event.key.keysym.scancode;
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES)
        state.programHolds[scancode] = true;
}

// SDL_GetClipboardText's text is the caller's to free: kept until the next
// paste, as the hook promises.
const char* SDLClipboardText(void*)
{
    SDL_free(state.clipboardText);
    state.clipboardText = SDL_GetClipboardText();
    return state.clipboardText;
}

void UseSDLClipboard(DropConsole& console)
{
    if (state.clipboardAsked)
        return;
    state.clipboardAsked = true;
    if (!console.getClipboardText) {
        console.getClipboardText = SDLClipboardText;
        console.clipboardUserData = nullptr;
    }
}

bool IsToggleKey(const SDL_Event& event)
{
    return event.key.keysym.scancode == SDL_SCANCODE_GRAVE;
}

} // namespace

bool ConsoleHandleSDL2Event(DropConsole& console, const SDL_Event& event)
{
    UseSDLClipboard(console);
    SyncTextInput(console);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        console.ReleaseHeldKeys(); // their releases go to another window
        return false;
    }
    if (event.type == SDL_KEYUP && ProgramKeyRelease(event) && console.IsOpen())
        return false;
    if (event.type == SDL_KEYDOWN) {
        state.dropText = false;
        state.chordKey = 0;
        if (IsToggleKey(event)) {
            // Holding the key does not flicker the console; its character
            // (queued behind the key when text input was on) is not typed.
            if (!event.key.repeat)
                console.ToggleConsole();
            state.dropText = true;
            SyncTextInput(console);
            return true;
        }
    }
    if (event.type == SDL_TEXTINPUT) {
        const bool drop = state.dropText || IsChordText(state.chordKey, event.text.text);
        state.dropText = false;
        state.chordKey = 0;
        if (drop)
            return true;
    }
    if (!console.IsOpen()) {
        const bool taken = BindingEvent(console, event);
        if (event.type == SDL_KEYDOWN && !taken)
            ProgramKeyPress(event);
        return taken;
    }
    const bool taken = OpenConsoleEvent(console, event);
    SyncTextInput(console); // a command may have closed the console
    return taken;
}
