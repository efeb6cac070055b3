// Key bindings: a key runs console commands when pressed while the console is
// closed. A command word starting with '+' is a held action: the same word
// with '-' runs when the key goes up (when the last of the keys holding it
// goes up). The program declares its defaults with
// DropConsole::RegisterDefaultBind; the user's bindings are kept in
// .console_binds beside the history file.
//
//   BindKey            the bindable keys: codes and names
//   BindKeyFromName    a key name (any case) to its code
//   BindKeyName        a code to its name
//   KeyBindings        the bindings, the defaults and the keys held down
//
// The input adapters turn their window system's keys into BindKey codes and
// hand presses and releases to DropConsole::BindKeyDown and BindKeyUp.
#pragma once

#include <string>
#include <vector>

// Key codes of the bindings. A printable key is its character (letters in
// lower case: 'a'..'z', '0'..'9', punctuation); the others are named here.
namespace BindKey {
enum Code : int {
    NoKey = -1,
    Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32, Grave = '`', Delete = 127,
    F1 = 128, // F1 .. F12 are F1 + 0 .. F1 + 11
    Up = 140, Down, Left, Right, Home, End, PageUp, PageDown, Insert,
    Shift, Ctrl, Alt, // left and right alike
    Kp0 = 152,        // Kp0 .. Kp9 are Kp0 + 0 .. Kp0 + 9
    Mouse1 = 162, Mouse2, Mouse3, MWheelUp, MWheelDown,
    Count = 167
};
} // namespace BindKey

// The code of a key name, in any case ("w", "F12", "ctrl", "semicolon" or ";");
// BindKey::NoKey for a name that is not a key.
int BindKeyFromName(const std::string& name);
// The name of a key code as bind, bindlist and the file write it; "" for a
// code that is no key.
std::string BindKeyName(int key);

// One key holding one action: the word its press ran ("+forward").
struct HeldAction {
    int key;
    std::string word;
};

struct KeyBindings {
    std::string commands[BindKey::Count]; // "" is unbound
    bool down[BindKey::Count] = {};       // pressed and not yet released
    std::vector<std::pair<int, std::string>> defaults; // in the order declared
    std::vector<HeldAction> held;
    bool loaded = false; // the file (or the defaults) has been read at start
};
