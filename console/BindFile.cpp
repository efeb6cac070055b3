// The bindings file: `bind KEY "COMMANDS"` lines, sorted by key name, beside
// the history file. Written whole through a temporary file whenever the
// bindings change and at exit; read once at start.
#include "console/BindFile.h"

#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "cvars/SafeFile.h"

#include <fstream>

std::string BindingsFileName(const DropConsole& console)
{
    const std::string& history = console.sHistoryFileName;
    const size_t slash = history.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : history.substr(0, slash + 1);
    return directory + ".console_binds";
}

bool SaveBindings(DropConsole& console)
{
    if (!console.bindings.loaded)
        return true;
    std::string contents;
    for (int key : BoundKeysByName(console.bindings))
        contents += "bind " + BindKeyName(key) + " \"" + console.bindings.commands[key] + "\"\n";
    const std::string fileName = BindingsFileName(console);
    switch (ConsoleVars::ReplaceFileContents(fileName, contents)) {
    case ConsoleVars::SaveOk:
        return true;
    case ConsoleVars::SaveOpenFailed:
        console.PrintError("Error: could not open \"%s\" for saving.", fileName.c_str());
        return false;
    default:
        console.PrintError("Error: could not write \"%s\".", fileName.c_str());
        return false;
    }
}

// Lines other than bind lines are skipped: the file is ours, not a script.
void LoadBindings(DropConsole& console)
{
    console.bindings.loaded = true;
    const std::string fileName = BindingsFileName(console);
    if (!CanReadFile(fileName))
        return; // the defaults hold
    std::ifstream file(fileName);
    UnbindAll(console.bindings);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        DropConsole::Trim(line);
        if (line.compare(0, 5, "bind ") == 0)
            BindFromText(console, line.substr(5));
    }
}
