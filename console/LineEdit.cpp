// Placeholder until line editing lands.
#include "console/DropConsole.h"
void DropConsole::SpecialFunc(int) {}
void DropConsole::KeyboardFunc(unsigned char) {}
void DropConsole::CursorLeft() {}
void DropConsole::CursorRight() {}
void DropConsole::CursorToStart() {}
void DropConsole::CursorToEnd() {}
void DropConsole::HistoryBack() {}
void DropConsole::HistoryForward() {}
std::string DropConsole::GetHistory() { return lineLeft + lineRight; }
void DropConsole::ScrollUpLine() {}
void DropConsole::ScrollDownLine() {}
void DropConsole::ScrollUpPage() {}
void DropConsole::ScrollDownPage() {}
void DropConsole::TabComplete() {}
