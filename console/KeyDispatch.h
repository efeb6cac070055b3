// What a key does in the open console, as one table shared by the key entry
// points and the reverse search (not installed: the console's own).
#pragma once

#include "console/DropConsole.h"

enum class KeyAction {
    Nothing,
    Type, // the character goes into the line
    Backspace, Delete, Complete, Run,
    CursorLeft, CursorRight, CursorToStart, CursorToEnd, WordLeft, WordRight,
    KillWordBack, KillToStart, KillToEnd, Yank, Paste,
    HistoryBack, HistoryForward,
    ScrollUpLine, ScrollDownLine, ScrollUpPage, ScrollDownPage, ClearLog,
    ReverseSearch, CancelSearch
};

// KeyDispatch.cpp: the action of a navigation key or a typed character with
// the given modifiers (ConsoleMod bits).
KeyAction SpecialKeyAction(ConsoleKey key, int modifiers);
KeyAction CharacterAction(unsigned char c, int modifiers);

// ReverseSearch.cpp: a key while searching. True when the search took it;
// false when the key still has its usual effect (the search may have ended).
bool SearchTakesKey(DropConsole& console, KeyAction action, unsigned char c);

// LineEdit.cpp: the edits without a DropConsole member of their own.
void WordLeft(DropConsole& console);
void WordRight(DropConsole& console);
void KillWordBack(DropConsole& console);
void KillToStart(DropConsole& console);
void KillToEnd(DropConsole& console);
void Yank(DropConsole& console);
void TypeCharacter(DropConsole& console, unsigned char c);
void Backspace(DropConsole& console);
void DeleteCharacter(DropConsole& console);
void RunLine(DropConsole& console);
