// Placeholder until the built-in commands land.
#include "console/Builtins.h"
#include "console/DropConsole.h"
void RegisterBuiltinCommands() {}
bool DropConsole::Help(std::vector<std::string>*) { return true; }
bool ConsoleSave(std::vector<std::string>*) { return true; }
bool ConsoleLoad(std::vector<std::string>*) { return true; }
