// The key entry points and the table of what each key does.
//
//   SpecialFunc, KeyboardFunc   the entry points (modifiers as an argument, or
//                               from getModifiers)
//   SpecialKeyAction            navigation keys with their modifiers
//   CharacterAction             typed characters; Ctrl+letter as control codes
//   PerformKeyAction            the action done
//
// The reverse search sees every key's action first (SearchTakesKey), so that
// what ends a search follows from what the key does.
#include "console/KeyDispatch.h"

// Modifier states are compared as whole values: Shift+Ctrl is neither Shift
// nor Ctrl and edits like no modifier at all.
KeyAction SpecialKeyAction(ConsoleKey key, int modifiers)
{
    if (modifiers == ConsoleMod::Shift) {
        switch (key) {
        case ConsoleKey::Up: return KeyAction::ScrollUpLine;
        case ConsoleKey::Down: return KeyAction::ScrollDownLine;
        case ConsoleKey::Insert: return KeyAction::Paste;
        default: return KeyAction::Nothing;
        }
    }
    if (modifiers == ConsoleMod::Ctrl) {
        switch (key) {
        case ConsoleKey::Left: return KeyAction::WordLeft;
        case ConsoleKey::Right: return KeyAction::WordRight;
        default: return KeyAction::Nothing;
        }
    }
    if (modifiers == ConsoleMod::Alt)
        return KeyAction::Nothing;
    switch (key) {
    case ConsoleKey::Left: return KeyAction::CursorLeft;
    case ConsoleKey::Up: return KeyAction::HistoryBack;
    case ConsoleKey::Right: return KeyAction::CursorRight;
    case ConsoleKey::Down: return KeyAction::HistoryForward;
    case ConsoleKey::PageUp: return KeyAction::ScrollUpPage;
    case ConsoleKey::PageDown: return KeyAction::ScrollDownPage;
    case ConsoleKey::Home: return KeyAction::CursorToStart;
    case ConsoleKey::End: return KeyAction::CursorToEnd;
    default: return KeyAction::Nothing;
    }
}

// Ctrl+letter arrives as its control code (Ctrl+A is 1). Control codes
// without Ctrl (Escape is 27) are typed like any other character.
KeyAction CharacterAction(unsigned char c, int modifiers)
{
    if (modifiers == ConsoleMod::Ctrl) {
        switch (c) {
        case 1: return KeyAction::CursorToStart;  // Ctrl+A
        case 5: return KeyAction::CursorToEnd;    // Ctrl+E
        case 7: return KeyAction::CancelSearch;   // Ctrl+G
        case 11: return KeyAction::KillToEnd;     // Ctrl+K
        case 12: return KeyAction::ClearLog;      // Ctrl+L
        case 18: return KeyAction::ReverseSearch; // Ctrl+R
        case 21: return KeyAction::KillToStart;   // Ctrl+U
        case 22: return KeyAction::Paste;         // Ctrl+V
        case 23: return KeyAction::KillWordBack;  // Ctrl+W
        case 25: return KeyAction::Yank;          // Ctrl+Y
        default: return KeyAction::Nothing;
        }
    }
    // Alt+Backspace is Ctrl+W's twin: a browser keeps Ctrl+W for itself.
    if (modifiers == ConsoleMod::Alt)
        return c == 8 ? KeyAction::KillWordBack : KeyAction::Nothing;
    switch (c) {
    case 8: return KeyAction::Backspace;
    case 9: return KeyAction::Complete; // Tab
    case 13: return KeyAction::Run;     // Enter
    case 127: return KeyAction::Delete;
    default: return KeyAction::Type;
    }
}

static void PerformKeyAction(DropConsole& con, KeyAction action, unsigned char c)
{
    switch (action) {
    case KeyAction::Nothing: break;
    case KeyAction::Type: TypeCharacter(con, c); break;
    case KeyAction::Backspace: Backspace(con); break;
    case KeyAction::Delete: DeleteCharacter(con); break;
    case KeyAction::Complete: con.TabComplete(); break;
    case KeyAction::Run: RunLine(con); break;
    case KeyAction::CursorLeft: con.CursorLeft(); break;
    case KeyAction::CursorRight: con.CursorRight(); break;
    case KeyAction::CursorToStart: con.CursorToStart(); break;
    case KeyAction::CursorToEnd: con.CursorToEnd(); break;
    case KeyAction::WordLeft: WordLeft(con); break;
    case KeyAction::WordRight: WordRight(con); break;
    case KeyAction::KillWordBack: KillWordBack(con); break;
    case KeyAction::KillToStart: KillToStart(con); break;
    case KeyAction::KillToEnd: KillToEnd(con); break;
    case KeyAction::Yank: Yank(con); break;
    case KeyAction::Paste: con.Paste(); break;
    case KeyAction::HistoryBack: con.HistoryBack(); break;
    case KeyAction::HistoryForward: con.HistoryForward(); break;
    case KeyAction::ScrollUpLine: con.ScrollUpLine(); break;
    case KeyAction::ScrollDownLine: con.ScrollDownLine(); break;
    case KeyAction::ScrollUpPage: con.ScrollUpPage(); break;
    case KeyAction::ScrollDownPage: con.ScrollDownPage(); break;
    case KeyAction::ClearLog: con.ClearLog(); break;
    case KeyAction::ReverseSearch: con.ReverseSearch(); break;
    case KeyAction::CancelSearch: break; // Ctrl+G acts only on a search
    }
}

static void HandleKey(DropConsole& con, KeyAction action, unsigned char c)
{
    if (con.bSearching && SearchTakesKey(con, action, c))
        return;
    PerformKeyAction(con, action, c);
}

void DropConsole::SpecialFunc(ConsoleKey key, int modifiers)
{
    if (!bIsOpen)
        return;
    CheckInit();
    HandleKey(*this, SpecialKeyAction(key, modifiers), 0);
}

void DropConsole::KeyboardFunc(unsigned char key, int modifiers)
{
    if (!bIsOpen)
        return;
    CheckInit();
    HandleKey(*this, CharacterAction(key, modifiers), key);
}

// getModifiers is asked only while open: GLUT's, for one, only answers inside
// its input callbacks.
void DropConsole::SpecialFunc(int key)
{
    if (bIsOpen)
        SpecialFunc((ConsoleKey)key, getModifiers ? getModifiers() : 0);
}

void DropConsole::KeyboardFunc(unsigned char key)
{
    if (bIsOpen)
        KeyboardFunc(key, getModifiers ? getModifiers() : 0);
}
