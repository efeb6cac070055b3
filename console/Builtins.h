// The console's built-in commands, registered once per process by Init.
#pragma once

#include "cvars/CVar.h"

#include <string>
#include <vector>

void RegisterBuiltinCommands();

// The console the built-in commands act on (CurrentConsole), or null after a
// line to stderr telling the developer no console exists.
class DropConsole;
DropConsole* CommandConsole();

bool ConsoleVersion(std::vector<std::string>* args);
bool ConsoleHelp(std::vector<std::string>* args);
bool ConsoleFind(std::vector<std::string>* args);
bool ConsoleExit(std::vector<std::string>* args);
bool ConsoleSave(std::vector<std::string>* args);
bool ConsoleLoad(std::vector<std::string>* args);
bool ConsoleHistoryLoad(std::vector<std::string>* args);
bool ConsoleHistorySave(std::vector<std::string>* args);
bool ConsoleHistoryClear(std::vector<std::string>* args);
bool ConsoleSettingsLoad(std::vector<std::string>* args);
bool ConsoleSettingsSave(std::vector<std::string>* args);
bool ConsoleScriptRecordStart(std::vector<std::string>* args);
bool ConsoleScriptRecordStop(std::vector<std::string>* args);
bool ConsoleScriptRecordPause(std::vector<std::string>* args);
bool ConsoleScriptShow(std::vector<std::string>* args);
bool ConsoleScriptRun(std::vector<std::string>* args);
bool ConsoleScriptSave(std::vector<std::string>* args);
bool ConsoleScriptLoad(std::vector<std::string>* args);

// The command language's commands (Builtins.cpp, Aliases.cpp, ValueCommands.cpp).
bool ConsoleEcho(std::vector<std::string>* args);
bool ConsoleAlias(std::vector<std::string>* args);
bool ConsoleUnalias(std::vector<std::string>* args);
bool ConsoleToggle(std::vector<std::string>* args);
bool ConsoleIncrement(std::vector<std::string>* args);
bool ConsoleReset(std::vector<std::string>* args);
bool ConsoleChanged(std::vector<std::string>* args);
bool ConsoleWait(std::vector<std::string>* args);

// Execute.cpp. The text without the double quotes that enclose all of it;
// the type of a variable as its messages name it (int, float, bool, string,
// colour, command); whether it is an int, float or bool.
std::string Unquoted(const std::string& text);
const char* TypeWord(const ConsoleVars::CVar& record);
bool NumberOrBool(const ConsoleVars::CVar& record);
// The line with the values given to secret variables (CVar::secret)
// replaced by ********, as the history, the echo and the logs keep it:
// whatever follows a secret's name in a command, also inside quotes
// ("rcon.password = x", "toggle rcon.password a b", alias "rcon.password = x").
std::string MaskSecrets(const std::string& line);
// The name of the first secret the line gives a value to; empty for none.
std::string SecretGiven(const std::string& line);
// The arguments as typed: joined again at the blanks they were split at.
std::string JoinArgs(const std::vector<std::string>& args, size_t first);

// The names added after the program's: console.notify.lines and .time,
// bind, unbind, unbindall, bind.reset, bindlist, condump. Init registers
// them once per process (Notify.cpp, Bindings.cpp, Condump.cpp).
void RegisterNotifySettings(DropConsole& console);
void RegisterBindCommands();
void RegisterCondump();
// The notify lines over the scene; RenderConsole calls it while closed.
void DrawNotifyLines(DropConsole& console);
// The colour a line of this LineKind is drawn in, in the band and over the
// scene (ConsoleRender.cpp).
const ConsoleVars::GLColor& LineColor(const DropConsole& console, int kind);

// Whether path names something that opens for reading and is not a directory
// (a directory opens on this platform, but every read from it fails).
// ConsoleFiles.cpp.
bool CanReadFile(const std::string& path);
// A file of the console's own (".console_binds", ".console_aliases") in the
// directory of the history file.
std::string BesideHistory(const DropConsole& console, const std::string& name);
std::string AliasesFileName(const DropConsole& console);
