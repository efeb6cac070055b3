// Command execution: one console line becomes a query, an assignment or a
// command call.
//
//   ExecuteCommandLine  history line, then query / assignment / call / error
//   ExecuteAssignment   "name = value"
//   CallCommand         splits the arguments and calls the command function
//   Trim                strips leading and trailing blanks
//
// With execute false (history loading) every line still enters the history
// and the echoes are written, but nothing is set or called and no error is
// printed.
#include "console/DropConsole.h"

using ConsoleVars::CVar;
using ConsoleVars::GetTrie;
using ConsoleVars::IsCommand;
using ConsoleVars::RecordOf;
using ConsoleVars::TrieNode;

// Only the space counts as a blank; a line of blanks only stays as it is, so
// that it still reaches the history and the function-not-found message.
void DropConsole::Trim(std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return;
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

// "name = value": the echo shows what the variable holds afterwards, so a
// value its type cannot read is not mistaken for one that was taken.
static bool ExecuteAssignment(DropConsole& console, const std::string& line,
                              size_t equals, bool execute)
{
    std::string name = line.substr(0, equals);
    DropConsole::Trim(name);
    std::string value = line.substr(equals + 1);
    if (value.empty()) {
        if (execute)
            console.AddLine("-console: " + name + ": command not found", Error, true);
        return false;
    }
    DropConsole::Trim(value);

    TrieNode* const leaf = GetTrie().Find(name);
    if (!leaf) {
        if (execute)
            console.AddLine("-console: " + name + ": command not found", Error, true);
        return false;
    }
    CVar* const record = RecordOf(leaf);
    if (execute && !IsCommand(leaf)) {
        record->SetFromText(value);
        value = record->ValueText();
    }
    console.AddLine(name + " = " + value, Log, true);
    return true;
}

bool DropConsole::ExecuteCommandLine(bool execute)
{
    std::string line = lineLeft + lineRight;
    Trim(line);
    if (!line.empty())
        AddLine(line, Command, false);

    ConsoleVars::Trie& trie = GetTrie();
    if (TrieNode* const leaf = trie.Find(line)) {
        bool ok = true;
        if (IsCommand(leaf)) {
            ok = CallCommand(line, RecordOf(leaf), execute);
            AddLine(line, Function, true);
        } else {
            AddLine(line + " = " + RecordOf(leaf)->ValueText(), Log, true);
        }
        return ok;
    }

    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        return ExecuteAssignment(*this, line, equals, execute);

    const size_t blank = line.find(' ');
    if (blank != std::string::npos) {
        const std::string name = line.substr(0, blank);
        TrieNode* const leaf = trie.Find(name);
        if (leaf && IsCommand(leaf)) {
            const bool ok = CallCommand(line, RecordOf(leaf), execute);
            AddLine(line, Function, true);
            return ok;
        }
        if (execute)
            AddLine("-console: " + name + ": function not found", Error, true);
        return false;
    }

    if (line.empty()) {
        AddLine(" ", Log, true);
        return true;
    }
    if (execute)
        AddLine("-console: " + line + ": command not found", Error, true);
    return false;
}

// Arguments are the words after the first blank, split at every blank, so
// two blanks in a row give an empty argument.
bool DropConsole::CallCommand(const std::string& line, CVar* command, bool execute)
{
    std::vector<std::string> args;
    const size_t blank = line.find(' ');
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    size_t next;
    while ((next = rest.find(' ')) != std::string::npos) {
        args.push_back(rest.substr(0, next));
        rest = rest.substr(next + 1);
    }
    if (!rest.empty())
        args.push_back(rest);

    if (!execute)
        return true;
    const ConsoleVars::CommandFunction function =
        *static_cast<ConsoleVars::CommandFunction*>(command->value);
    return function(&args);
}
