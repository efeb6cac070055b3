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
    return BesideHistory(console, ".console_binds");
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
// Quoted COMMANDS stand between the first and the last quote as they were,
// quotes inside included, as in the alias file.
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
        const size_t blank = line.find(' ', 5);
        if (line.compare(0, 5, "bind ") != 0 || blank == std::string::npos)
            continue;
        std::string commands = line.substr(blank + 1);
        if (commands.size() >= 2 && commands.front() == '"' && commands.back() == '"')
            commands = commands.substr(1, commands.size() - 2);
        BindFromText(console, line.substr(5, blank - 5), commands);
    }
}
