// The console's built-in commands.
//   RegisterBuiltinCommands   the nineteen commands with their help texts
//   ConsoleVersion, ConsoleFind, ConsoleExit
//   ConsoleHelp, DropConsole::Help   help file or default help; per-name help
//   ConsoleSave, ConsoleLoad         variable files (also used for settings)
//   Console*History*, Console*Settings*, ConsoleScript*   file wrappers
//   ConsoleEcho, ConsoleWait         the command language's echo and wait
// Every command acts on CurrentConsole; a null argument pointer counts as no
// arguments.
#include "console/Builtins.h"

#include "console/CommandQueue.h"
#include "console/DropConsole.h"
#include "console/DropConsoleVersion.h"
#include "cvars/CVarFile.h"
#include "cvars/Numbers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// Init runs again when the viewport it read was empty; registering a name a
// second time throws, so the table goes in once per process.
void RegisterBuiltinCommands()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    RegisterCVar<CommandFunction>("console.version", ConsoleVersion, "The current version of the console");
    RegisterCVar<CommandFunction>("help", ConsoleHelp, "Gives help information about the console or more specifically about a CVar.");
    RegisterCVar<CommandFunction>("find", ConsoleFind, "find 'name' will return the list of CVars containing 'name' as a substring.");
    RegisterCVar<CommandFunction>("exit", ConsoleExit, "Close the application");
    RegisterCVar<CommandFunction>("quit", ConsoleExit, "Close the application");
    RegisterCVar<CommandFunction>("save", ConsoleSave, "Save the CVars to a file");
    RegisterCVar<CommandFunction>("load", ConsoleLoad, "Load CVars from a file");
    RegisterCVar<CommandFunction>("console.history.load", ConsoleHistoryLoad, "Load console history from a file");
    RegisterCVar<CommandFunction>("console.history.save", ConsoleHistorySave, "Save the console history to a file");
    RegisterCVar<CommandFunction>("console.history.clear", ConsoleHistoryClear, "Clear the current console history");
    RegisterCVar<CommandFunction>("console.settings.load", ConsoleSettingsLoad, "Load console settings from a file");
    RegisterCVar<CommandFunction>("console.settings.save", ConsoleSettingsSave, "Save the console settings to a file");
    RegisterCVar<CommandFunction>("script.record.start", ConsoleScriptRecordStart, "No help available");
    RegisterCVar<CommandFunction>("script.record.stop", ConsoleScriptRecordStop, "No help available");
    RegisterCVar<CommandFunction>("script.record.pause", ConsoleScriptRecordPause, "No help available");
    RegisterCVar<CommandFunction>("script.show", ConsoleScriptShow, "No help available");
    RegisterCVar<CommandFunction>("script.run", ConsoleScriptRun, "No help available");
    RegisterCVar<CommandFunction>("script.save", ConsoleScriptSave, "No help available");
    RegisterCVar<CommandFunction>("script.load", ConsoleScriptLoad, "No help available");
    RegisterCVar<CommandFunction>("echo", ConsoleEcho, "echo TEXT prints TEXT.");
    RegisterCVar<CommandFunction>("alias", ConsoleAlias, "alias NAME \"COMMANDS\" makes NAME run COMMANDS (separated by ;); alias NAME shows it; alias alone lists every alias.");
    RegisterCVar<CommandFunction>("unalias", ConsoleUnalias, "unalias NAME removes the alias NAME.");
    RegisterCVar<CommandFunction>("toggle", ConsoleToggle, "toggle NAME flips a bool or int between 0 and 1; toggle NAME V1 V2 ... sets the value after the current one.");
    RegisterCVar<CommandFunction>("increment", ConsoleIncrement, "increment NAME STEP [MIN MAX] adds STEP to an int or float, wrapping between MIN and MAX.");
    RegisterCVar<CommandFunction>("reset", ConsoleReset, "reset NAME sets NAME back to its default.");
    RegisterCVar<CommandFunction>("changed", ConsoleChanged, "Lists the variables that differ from their defaults.");
    RegisterCVar<CommandFunction>("wait", ConsoleWait, "wait [N] runs the rest of the line N frames later (default 1, at most 1000).");
}

DropConsole* CommandConsole()
{
    if (!CurrentConsole)
        fputs("ERROR: console has not been initialized!\n", stderr);
    return CurrentConsole;
}

static std::vector<std::string> NoArgs;

static std::vector<std::string>& Args(std::vector<std::string>* args)
{
    return args ? *args : NoArgs;
}

// The wrappers' file name: the first argument, or "" for the file-name setting.
static std::string FileArg(std::vector<std::string>* args)
{
    return Args(args).empty() ? std::string() : Args(args)[0];
}

bool ConsoleVersion(std::vector<std::string>*)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    console->Printf("Console v%d.%d.%d", DROPCONSOLE_VERSION_MAJOR, DROPCONSOLE_VERSION_MINOR,
                    DROPCONSOLE_VERSION_PATCH);
    return true;
}

bool ConsoleHelp(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    return console->Help(args);
}

static void DefaultHelp(DropConsole& console)
{
    static const char* const text[] = {
        "",
        "----------------- HELP -----------------",
        "Press ~ key to open and close console",
        "Press TAB to see the available commands and functions",
        "Functions are shown in green and variables in yellow",
        "Setting a value: [command] = value",
        "Getting a value: [command]",
        "Functions: [function] [arg1] [arg2] ...",
        "Entering just the function name will give a description.",
        "History: Up and Down arrow keys move through history.",
        "Tab Completion: TAB does tab completion and makes suggestions.",
        "----------------- HELP -----------------",
        "",
    };
    for (const char* line : text)
        console.PrintHelp("%s", line);
}

// Every read is shown, also the one that meets the end of the file: a final
// line break gives a last empty line. An overlong line is shown cut and ends
// the reading.
static void ShowHelpFile(DropConsole& console, std::ifstream& file)
{
    char line[1024];
    while (file.good()) {
        file.getline(line, sizeof(line));
        console.PrintHelp("%s", line);
    }
}

bool DropConsole::Help(std::vector<std::string>* args)
{
    const std::vector<std::string>& names = Args(args);
    if (names.empty()) {
        std::ifstream file;
        if (CanReadFile("helpfile.txt"))
            file.open("helpfile.txt");
        if (file.is_open()) {
            ShowHelpFile(*this, file);
        } else {
            fputs("WARNING: No custom helpfile.txt. Using default console help.\n", stderr);
            DefaultHelp(*this);
        }
        return true;
    }

    for (const std::string& name : names) {
        PrintHelp("help for %s", name.c_str());
        // Looked up without the registry's exception: typing reaches this,
        // and a build without exceptions (a browser's) must not end here.
        const ConsoleVars::TrieNode* leaf = ConsoleVars::GetTrie().Find(name);
        if (!leaf || !leaf->data) {
            PrintHelp("Unknown variable %s.", name.c_str());
            return false;
        }
        const std::string& help = ConsoleVars::RecordOf(leaf)->help;
        if (help.empty())
            PrintHelp("No help available.");
        else
            PrintHelp("%s", help.c_str());
    }
    return true;
}

bool ConsoleFind(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    for (const std::string& text : Args(args)) {
        for (const std::string& name : ConsoleVars::GetTrie().NamesContaining(text))
            console->Printf("%s", name.c_str());
        for (const auto& alias : console->aliases)
            if (alias.first.find(text) != std::string::npos)
                console->Printf("%s", alias.first.c_str());
    }
    return true;
}

// The normal exit path: static objects are destroyed, so the console's
// destructor writes the history and the settings.
bool ConsoleExit(std::vector<std::string>*)
{
    if (!CommandConsole())
        return false;
    std::exit(0);
}

// File name first, then the filter words.
static void FileAndFilter(std::vector<std::string>* args, std::string& fileName,
                          std::vector<std::string>& filter)
{
    const std::vector<std::string>& words = Args(args);
    fileName = "cvars.xml";
    if (!words.empty()) {
        fileName = words[0];
        filter.assign(words.begin() + 1, words.end());
    }
}

bool ConsoleSave(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    std::string fileName;
    std::vector<std::string> filter;
    FileAndFilter(args, fileName, filter);

    console->Printf("Saving cvars to \"%s\".", fileName.c_str());
    if (!ConsoleVars::SaveCVars(fileName, filter)) {
        console->PrintError("Error saving file.\n");
        return false;
    }
    return true;
}

// A file that cannot be read, or holds no <cvars> element, is reported but
// is not a failure of the command.
bool ConsoleLoad(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    std::string fileName;
    std::vector<std::string> filter;
    FileAndFilter(args, fileName, filter);

    console->Printf("Loading file \"%s\".", fileName.c_str());
    if (!CanReadFile(fileName) || !ConsoleVars::LoadCVars(fileName, filter))
        console->PrintError("Error: Could not load \"%s\".", fileName.c_str());
    return true;
}

// The wrappers: each hands its file-name argument (or nothing) to the
// console operation of the same name.
static bool WithFile(bool (DropConsole::*operation)(const std::string&),
                     std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    return console ? (console->*operation)(FileArg(args)) : false;
}

static bool Always(void (DropConsole::*operation)())
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    (console->*operation)();
    return true;
}

bool ConsoleHistoryLoad(std::vector<std::string>* args) { return WithFile(&DropConsole::HistoryLoad, args); }
bool ConsoleHistorySave(std::vector<std::string>* args) { return WithFile(&DropConsole::HistorySave, args); }

// Output and command history share the buffer, so both go; the recorded
// script stays.
bool ConsoleHistoryClear(std::vector<std::string>*)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    console->lines.clear();
    return true;
}

bool ConsoleSettingsLoad(std::vector<std::string>* args) { return WithFile(&DropConsole::SettingsLoad, args); }
bool ConsoleSettingsSave(std::vector<std::string>* args) { return WithFile(&DropConsole::SettingsSave, args); }
bool ConsoleScriptRecordStart(std::vector<std::string>*) { return Always(&DropConsole::ScriptRecordStart); }
bool ConsoleScriptRecordStop(std::vector<std::string>*) { return Always(&DropConsole::ScriptRecordStop); }
bool ConsoleScriptRecordPause(std::vector<std::string>*) { return Always(&DropConsole::ScriptRecordPause); }
bool ConsoleScriptShow(std::vector<std::string>*) { return Always(&DropConsole::ScriptShow); }
bool ConsoleScriptRun(std::vector<std::string>* args) { return WithFile(&DropConsole::ScriptRun, args); }
bool ConsoleScriptSave(std::vector<std::string>* args) { return WithFile(&DropConsole::ScriptSave, args); }
bool ConsoleScriptLoad(std::vector<std::string>* args) { return WithFile(&DropConsole::ScriptLoad, args); }

std::string JoinArgs(const std::vector<std::string>& args, size_t first)
{
    std::string text;
    for (size_t i = first; i < args.size(); ++i) {
        if (i > first)
            text += ' ';
        text += args[i];
    }
    return text;
}

// The words were split at every blank, so joining them gives the text as
// typed. Not through Printf: a long text is not cut.
bool ConsoleEcho(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    console->AddLine(JoinArgs(Args(args), 0), Log, true);
    return true;
}

// The sequence running the wait stops after it (see RunSequence).
bool ConsoleWait(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    const std::vector<std::string>& words = Args(args);
    int frames = 1;
    if (words.size() > 1) {
        console->PrintError("wait: too many arguments (usage: wait [N])");
        return false;
    }
    if (words.size() == 1) {
        if (!ConsoleVars::ReadInt(words[0], frames) || frames < 0 || frames > 1000) {
            console->PrintError("wait: \"%s\" is not a number of frames from 0 to 1000 (usage: wait [N])",
                                words[0].c_str());
            return false;
        }
    }
    HoldRunningSequence(*console, frames);
    return true;
}
