// Placeholder until console drawing lands.
#include "console/DropConsole.h"
void DropConsole::ToggleConsole() { CheckInit(); bIsOpen = !bIsOpen; }
float DropConsole::ConsoleHeight() { return 0.0f; }
void DropConsole::RenderConsole() { CheckInit(); }
