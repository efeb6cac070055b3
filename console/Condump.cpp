// condump: the log as the console shows it (not the history-only entries),
// oldest first, one line each, as plain text written through a temporary file.
#include "console/Builtins.h"
#include "console/DropConsole.h"

#include "cvars/SafeFile.h"

#include <cstdio>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// Collects the shown log lines into one string, hands it to ReplaceFileContents in a single call
// and reports how many lines were written. RegisterCondump adds the command to the registry, and
// its static flag makes repeated calls register it only once.
static bool Condump(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    // A missing, null or empty first argument prints the usage line; any arguments after the first
    // are ignored.
    if (!args || args->empty() || (*args)[0].empty()) {
        console->PrintError("usage: condump FILE");
        return false;
    }
    const std::string& fileName = (*args)[0];
    std::string contents;
    int count = 0;
    // Walking from rbegin gives oldest first, so lines keeps its newest entry at the front; count
    // only includes lines with display set.
    for (auto line = console->lines.rbegin(); line != console->lines.rend(); ++line) {
        if (!line->display)
            continue;
        contents += line->text + "\n";
        count++;
    }
    std::string reason;
    // On failure, reason supplies the text shown after the file name.
    if (!ConsoleVars::ReplaceFileContents(fileName, contents, reason)) {
        console->PrintError("Error: could not save \"%s\": %s.", fileName.c_str(), reason.c_str());
        return false;
    }
    console->Printf("Dumped %d lines to \"%s\".", count, fileName.c_str());
    return true;
}

void RegisterCondump()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCVar<CommandFunction>("condump", Condump, "condump FILE: writes the log shown to a text file");
}
