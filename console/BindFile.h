// The bindings' file and the helpers the bind commands share with it (not
// installed: programs use DropConsole's binding calls and the commands).
#pragma once

#include "console/Bindings.h"

#include <string>
#include <vector>

class DropConsole;

// Binds the key named to commands as given (no quotes removed); blank
// commands unbind. A bad key gives an Error line and false.
bool BindFromText(DropConsole& console, const std::string& key, const std::string& commands);
void UnbindAll(KeyBindings& bindings);
// The program's defaults and nothing else.
void ResetBindings(KeyBindings& bindings);
// The bound keys, sorted by name (byte order).
std::vector<int> BoundKeysByName(const KeyBindings& bindings);
void RegisterBindCommands();

// .console_binds in the directory of the history file.
std::string BindingsFileName(const DropConsole& console);
// Writes every binding, one `bind KEY "COMMANDS"` line each, through a
// temporary file; only once the bindings were loaded (a console that never
// read the user's file must not replace it). Errors are Error lines.
bool SaveBindings(DropConsole& console);
// Reads the file's bind lines in place of the current bindings; without a
// file the defaults hold. Marks the bindings loaded.
void LoadBindings(DropConsole& console);
