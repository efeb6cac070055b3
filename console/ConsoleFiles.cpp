// Placeholder until the history, script and settings files land.
#include "console/DropConsole.h"
bool DropConsole::HistorySave(const std::string&) { return true; }
bool DropConsole::HistoryLoad(const std::string&) { return false; }
bool DropConsole::ScriptLoad(const std::string&) { return false; }
bool DropConsole::ScriptRun(const std::string&) { return true; }
bool DropConsole::ScriptSave(const std::string&) { return true; }
void DropConsole::ScriptRecordStart() {}
void DropConsole::ScriptRecordStop() {}
void DropConsole::ScriptRecordPause() {}
void DropConsole::ScriptShow() {}
bool DropConsole::SettingsSave(const std::string&) { return true; }
bool DropConsole::SettingsLoad(const std::string&) { return false; }
bool DropConsole::_LoadExecuteHistory(const std::string&, bool) { return false; }
void DropConsole::RemoveOwnScriptEntries() {}
