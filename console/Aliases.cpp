// Aliases: names that run a line of commands.
//   ConsoleAlias, ConsoleUnalias   define, show, list, remove
//   AliasesSave, AliasesLoad       the alias file, kept across runs
// Execute.cpp runs them. An alias name is one word that no variable or
// command bears; the registered name wins should one be registered later.
#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "cvars/SafeFile.h"

#include <fstream>

static const char* const kAliasUsage = "(usage: alias [NAME [\"COMMANDS\"]])";

// Masked: an alias file of an older version may give a secret its value.
static void PrintAlias(DropConsole& console, const std::string& name, const std::string& commands)
{
    console.AddLine(name + " = \"" + MaskSecrets(commands) + "\"", Log, true);
}

// A quote or '=' in the name would make it a name no line can call.
static bool ValidAliasName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\"=") == std::string::npos;
}

bool ConsoleAlias(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    static const std::vector<std::string> none;
    const std::vector<std::string>& words = args ? *args : none;
    if (words.empty()) {
        for (const auto& alias : console->aliases)
            PrintAlias(*console, alias.first, alias.second);
        if (console->aliases.empty())
            console->Printf("No alias is defined.");
        return true;
    }

    const std::string& name = words[0];
    if (words.size() == 1) {
        const auto alias = console->aliases.find(name);
        if (alias == console->aliases.end()) {
            console->PrintError("alias: %s is not an alias %s", name.c_str(), kAliasUsage);
            return false;
        }
        PrintAlias(*console, alias->first, alias->second);
        return true;
    }
    if (!ValidAliasName(name)) {
        console->PrintError("alias: %s is not a valid alias name %s", name.c_str(), kAliasUsage);
        return false;
    }
    if (ConsoleVars::GetTrie().Exists(name)) {
        console->PrintError("alias: %s is a variable or command", name.c_str());
        return false;
    }
    std::string commands = JoinArgs(words, 1);
    DropConsole::Trim(commands);
    // The alias file is plain text, and a masked alias would set ********.
    const std::string secret = SecretGiven(commands);
    if (!secret.empty()) {
        console->PrintError("alias: %s not defined: it sets the secret %s, and aliases are saved in "
                            "plain text (type the assignment instead)", name.c_str(), secret.c_str());
        return false;
    }
    console->aliases[name] = Unquoted(commands);
    return true;
}

bool ConsoleUnalias(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    if (!args || args->empty()) {
        console->PrintError("unalias: missing NAME (usage: unalias NAME)");
        return false;
    }
    if (args->size() > 1) {
        console->PrintError("unalias: too many arguments (usage: unalias NAME)");
        return false;
    }
    if (console->aliases.erase((*args)[0]) == 0) {
        console->PrintError("unalias: %s is not an alias (usage: unalias NAME)", (*args)[0].c_str());
        return false;
    }
    return true;
}

// Written as the commands that define them, in name order. No file is made
// while there is no alias and none was kept before.
bool DropConsole::AliasesSave(const std::string& fileName)
{
    if (aliases.empty() && !CanReadFile(fileName))
        return true;
    std::string contents;
    for (const auto& alias : aliases)
        contents += "alias " + alias.first + " \"" + alias.second + "\"\n";
    switch (ConsoleVars::ReplaceFileContents(fileName, contents)) {
    case ConsoleVars::SaveOk:
        return true;
    case ConsoleVars::SaveOpenFailed:
        PrintError("Error: could not open \"%s\" for saving.", fileName.c_str());
        return false;
    default:
        PrintError("Error: could not write \"%s\".", fileName.c_str());
        return false;
    }
}

// Each line is read directly, not run: the commands stand between the first
// and the last quote as they were, quotes inside included. Lines of another
// form are skipped; the aliases defined before stay unless redefined.
bool DropConsole::AliasesLoad(const std::string& fileName)
{
    if (!CanReadFile(fileName))
        return false;
    std::ifstream file(fileName, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        static const std::string prefix = "alias ";
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t blank = line.find(' ', prefix.size());
        if (blank == std::string::npos || blank + 2 >= line.size() ||
            line[blank + 1] != '"' || line.back() != '"')
            continue;
        const std::string name = line.substr(prefix.size(), blank - prefix.size());
        if (!ValidAliasName(name) || ConsoleVars::GetTrie().Exists(name))
            continue;
        aliases[name] = line.substr(blank + 2, line.size() - blank - 3);
    }
    return true;
}
