// Placeholder until command execution lands.
#include "console/DropConsole.h"
bool DropConsole::ExecuteCommandLine(bool) { return true; }
bool DropConsole::CallCommand(const std::string&, ConsoleVars::CVar*, bool) { return true; }
void DropConsole::Trim(std::string&) {}
