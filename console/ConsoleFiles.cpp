// The console's files: command history, scripts and settings.
//   HistorySave, HistoryLoad            the history file (Command lines, oldest first)
//   ScriptLoad, ScriptRun, ScriptSave   script files and the recorded script
//   ScriptRecordStart/Stop/Pause, ScriptShow
//   SettingsSave, SettingsLoad          console and script variables as XML
//   KeepInSettings                      a program's variable saved with them
//   _LoadExecuteHistory                 the line reader shared by history and scripts
//   RemoveOwnScriptEntries, CanReadFile, BesideHistory
// History and script files hold one command per line. A line is at most 1023
// characters; reading stops at a longer one, and a last line without a line
// break is not used. Saves build the whole file in memory and replace the old
// file only once the new one is completely written.
#include "console/BindFile.h"
#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/DropConsole.h"
#include "console/ScopedValue.h"
#include "cvars/CVarFile.h"
#include "cvars/SafeFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

bool CanReadFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    fclose(file);
    return true;
}

std::string BesideHistory(const DropConsole& console, const std::string& name)
{
    const std::string& history = console.sHistoryFileName;
    const size_t slash = history.rfind('/');
    return (slash == std::string::npos ? "" : history.substr(0, slash + 1)) + name;
}

std::string AliasesFileName(const DropConsole& console)
{
    return BesideHistory(console, ".console_aliases");
}

// The script command's own Command line and the entry before it (usually the
// previous command's echo), recorded before the command ran.
static void RemoveOwnScriptEntries(DropConsole& console)
{
    for (int i = 0; i < 2 && !console.scriptLines.empty(); i++)
        console.scriptLines.pop_front();
}

// An empty fileName means the file-name setting; an empty setting is put back
// to its default, with a warning.
static std::string ChooseFileName(DropConsole& console, const std::string& fileName,
                                  std::string& setting, const char* defaultName,
                                  const char* warning)
{
    if (!fileName.empty())
        return fileName;
    if (setting.empty()) {
        console.PrintError(warning, defaultName);
        setting = defaultName;
    }
    return setting;
}

static std::string HistoryFileName(DropConsole& console, const std::string& fileName)
{
    return ChooseFileName(console, fileName, console.sHistoryFileName, ".cvar_history",
                          "Warning: No default name. Resetting history filename to: \"%s\".");
}

// The Command entries of a buffer, oldest (back) first, written over fileName
// in one piece.
static bool SaveCommandLines(DropConsole& console, const std::deque<ConsoleLine>& from,
                             const std::string& fileName)
{
    std::string contents;
    for (auto line = from.rbegin(); line != from.rend(); ++line) {
        if (line->kind == Command) {
            contents += line->text;
            contents += '\n';
        }
    }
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

bool DropConsole::HistorySave(const std::string& fileName)
{
    if (bFileBusy)
        return true;
    return SaveCommandLines(*this, lines, HistoryFileName(*this, fileName));
}

bool DropConsole::HistoryLoad(const std::string& fileName)
{
    const std::string name = HistoryFileName(*this, fileName);
    if (!CanReadFile(name))
        return false;
    return _LoadExecuteHistory(name, false);
}

bool DropConsole::ScriptLoad(const std::string& fileName)
{
    const std::string name = ChooseFileName(*this, fileName, sScriptFileName, "default.script",
        "Warning: No default name. Resetting script filename to: \"%s\".");
    if (!CanReadFile(name))
        return false;
    return _LoadExecuteHistory(name, true);
}

// Each line goes through ExecuteCommandLine as if typed: run (scripts) or only
// entered into the history (execute false). A file named inside another file
// being read is skipped. Lines after a wait run when it ends, each entering
// the history then.
bool DropConsole::_LoadExecuteHistory(const std::string& fileName, bool execute)
{
    if (fileName.empty()) {
        fputs("_LoadExecuteHistory: No file specified. There is a bug in the console. Please report it.\n",
              stderr);
        return false;
    }
    if (bFileBusy)
        return true;

    const ScopedValue<bool> busy(bFileBusy, true);
    std::ifstream file;
    if (CanReadFile(fileName))
        file.open(fileName, std::ios::binary);
    if (!file.is_open()) {
        PrintError("Error: could not open \"%s\" for loading.", fileName.c_str());
        return false;
    }

    // A read that meets the end of the file (no final line break) or a line
    // too long for the buffer leaves the stream not good and ends the loop.
    // Once a line waits, the lines after it wait behind it.
    char line[1024];
    CommandSequence* waiting = nullptr;
    while (file.good()) {
        file.getline(line, sizeof(line));
        if (!file.good())
            break;
        if (waiting) {
            waiting->commands.push_back(PendingCommand{PendingCommand::Line, line, 0});
            continue;
        }
        lineLeft = line;
        lineRight.clear();
        ExecuteCommandLine(execute);
        lineLeft.clear();
        waiting = WaitingLine(*this);
    }
    return true;
}

// A script.run on a replayed line runs its file but does not replay again:
// a recorded "script.run name" would otherwise replay itself without end.
static bool replaying = false;

bool DropConsole::ScriptRun(const std::string& fileName)
{
    if (!fileName.empty() && !ScriptLoad(fileName)) {
        PrintError("Aborting script run");
        return false;
    }
    if (bIsRecording)
        RemoveOwnScriptEntries(*this);
    if (replaying)
        return true;

    const ScopedValue<bool> notRecording(bIsRecording, false);
    const ScopedValue<bool> replayingNow(replaying, true);
    // A replayed line may change the buffer (script.record.start empties it),
    // so the count is taken once and every index checked before use.
    // Once a line waits, the lines after it wait behind it.
    const int count = (int)scriptLines.size();
    CommandSequence* waiting = nullptr;
    for (int i = count - 1; i >= 0; i--) {
        if (i >= (int)scriptLines.size() || scriptLines[i].kind != Command)
            continue;
        if (waiting) {
            waiting->commands.push_back(PendingCommand{PendingCommand::Line, scriptLines[i].text, 0});
            continue;
        }
        lineLeft = scriptLines[i].text;
        lineRight.clear();
        ExecuteCommandLine(true);
        lineLeft.clear();
        waiting = WaitingLine(*this);
    }
    return true;
}

bool DropConsole::ScriptSave(const std::string& fileName)
{
    if (bFileBusy)
        return true;
    const ScopedValue<bool> busy(bFileBusy, true);
    if (bIsRecording)
        RemoveOwnScriptEntries(*this);
    const std::string name = fileName.empty() ? sScriptFileName : fileName;
    return SaveCommandLines(*this, scriptLines, name);
}

void DropConsole::ScriptRecordStart()
{
    scriptLines.clear();
    bIsRecording = true;
}

void DropConsole::ScriptRecordStop()
{
    if (!bIsRecording)
        return;
    RemoveOwnScriptEntries(*this);
    bIsRecording = false;
}

// Resuming removes nothing: recording was off when the resuming command was
// entered, so the two newest entries are recorded commands and output.
void DropConsole::ScriptRecordPause()
{
    if (bIsRecording) {
        RemoveOwnScriptEntries(*this);
        bIsRecording = false;
    } else if (!scriptLines.empty()) {
        bIsRecording = true;
    }
}

void DropConsole::ScriptShow()
{
    if (bIsRecording)
        RemoveOwnScriptEntries(*this);
    const ScopedValue<bool> notRecording(bIsRecording, false);
    for (int i = (int)scriptLines.size() - 1; i >= 0; i--)
        if (scriptLines[i].kind == Command)
            AddLine(scriptLines[i].text, Command, true);
}

// The names saved in the settings file: the console's own, then what the
// program asked to keep.
static std::vector<std::string>& SettingsNames()
{
    // The remote console's settings too (its password never: it is a secret).
    static std::vector<std::string> names = {"console", "script", "rcon"};
    return names;
}

void DropConsole::KeepInSettings(const std::string& name)
{
    std::vector<std::string>& names = SettingsNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

bool DropConsole::SettingsSave(const std::string& fileName)
{
    if (bFileBusy)
        return true;
    const std::string name = ChooseFileName(*this, fileName, sSettingsFileName, ".console_settings",
        "Warning: No default name. Resetting settings filename to: \"%s\".");
    // Checked without opening: opening for writing would empty the old
    // settings before the new ones are known to be written.
    if (!ConsoleVars::CanWriteFile(name)) {
        PrintError("Error: could not open \"%s\" for saving.", name.c_str());
        return false;
    }
    std::vector<std::string> args = {name};
    args.insert(args.end(), SettingsNames().begin(), SettingsNames().end());
    return ConsoleSave(&args);
}

// What the destructor saves. The settings without the "Saving cvars" line
// the save command prints: a program that saves after every typed line (a
// browser tab) would print it after each.
void DropConsole::SaveFiles()
{
    if (!bInitialised)
        return;
    HistorySave("");
    if (!bFileBusy) {
        const std::string name = ChooseFileName(*this, "", sSettingsFileName, ".console_settings",
            "Warning: No default name. Resetting settings filename to: \"%s\".");
        if (!ConsoleVars::SaveCVars(name, SettingsNames()))
            PrintError("Error: could not save the settings to \"%s\".", name.c_str());
    }
    AliasesSave(AliasesFileName(*this));
    SaveBindings(*this);
}

bool DropConsole::SettingsLoad(const std::string& fileName)
{
    const std::string name = ChooseFileName(*this, fileName, sSettingsFileName, ".console_settings",
        "Warning: No default name. Resetting settigns filename to: \"%s\".");
    if (!CanReadFile(name))
        return false;
    std::vector<std::string> args = {name};
    return ConsoleLoad(&args);
}
