// Command execution: a console line becomes commands, each a query, an
// assignment, an alias or a command call.
//
//   ExecuteCommandLine  history line, then the line's commands
//   ExecuteText         the commands of a text, without the history
//   SplitCommands       ';' outside double quotes
//   RunSequence         pending commands in order until a wait
//   RunQuietly          a key's commands: no history entry, no echo
//   RunCaptured         a remote request's commands: quiet, their lines also
//                       to the sink
//   MaskSecrets, SecretGiven   the values given to secret variables, as ********
//   AdvanceFrame        a frame: waiting commands whose time came run on
//   ExecuteCommand      one command: query / alias / call / assignment / error
//   GuardedCommand      ExecuteCommand, its exception an Error line
//   CallAlias           an alias's commands queued in its place
//   ExecuteAssignment   "name = value"
//   CallCommand         splits the arguments and calls the command function
//   Trim                strips leading and trailing blanks
//
// With execute false (history loading) every line still enters the history
// and the echoes are written, but nothing is set or called, no alias runs
// and no error is printed.
#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/DropConsole.h"
#include "console/ScopedValue.h"

#include <algorithm>
#include <exception>
#include <new>

using ConsoleVars::CVar;
using ConsoleVars::GetTrie;
using ConsoleVars::IsCommand;
using ConsoleVars::RecordOf;
using ConsoleVars::TrieNode;

// How deep aliases may call aliases, and how many commands aliases may add
// to one line in all: aliases that each call another twice would otherwise
// run 2^32 commands within the depth limit.
static const int kMaxAliasDepth = 32;
static const int kMaxAliasCommands = 10000;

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

std::vector<std::string> DropConsole::SplitCommands(const std::string& line)
{
    std::vector<std::string> commands;
    std::string text = line;
    Trim(text);
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"')
            quoted = !quoted;
        if (i < text.size() && (text[i] != ';' || quoted))
            continue;
        if (start == 0 && i == text.size()) { // no separator: the line as it is
            if (!text.empty())
                commands.push_back(text);
            break;
        }
        std::string command = text.substr(start, i - start);
        Trim(command);
        if (command.find_first_not_of(' ') != std::string::npos)
            commands.push_back(command);
        start = i + 1;
    }
    return commands;
}

// The quotes come off only when they enclose the whole text: "a;b" gives
// a;b, but "a" "b" stays as it is.
std::string Unquoted(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
        text.find('"', 1) == text.size() - 1)
        return text.substr(1, text.size() - 2);
    return text;
}

const char* TypeWord(const CVar& record)
{
    using namespace ConsoleVars;
    if (record.typeName == &TypeNameOf<int>)
        return "int";
    if (record.typeName == &TypeNameOf<float>)
        return "float";
    if (record.typeName == &TypeNameOf<bool>)
        return "bool";
    if (record.typeName == &TypeNameOf<std::string>)
        return "string";
    if (record.typeName == &TypeNameOf<GLColor>)
        return "colour";
    return "command";
}

bool NumberOrBool(const CVar& record)
{
    const std::string type = TypeWord(record);
    return type == "int" || type == "float" || type == "bool";
}

// "name = value": the echo shows what the variable holds afterwards, so a
// value its type cannot read is not mistaken for one that was taken; such a
// value also gets an Error line (colours read every text, strings any word).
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
    value = Unquoted(value);

    TrieNode* const leaf = GetTrie().Find(name);
    if (!leaf) {
        if (execute)
            console.AddLine("-console: " + name + ": command not found", Error, true);
        return false;
    }
    CVar* const record = RecordOf(leaf);
    if (!execute || IsCommand(leaf)) {
        console.AddLine(MaskSecrets(name + " = " + value), Log, true);
        return true;
    }
    // The masked text a secret is shown as (its history line, its tab
    // completion) is not a value: run again, it would replace the password.
    if (record->secret && value == "********") {
        console.AddLine("Error: " + name + ": ******** is how a secret is shown, not a value; " + name +
                        " keeps its value.", Error, true);
        return false;
    }
    const bool read = record->SetFromText(value);
    console.AddLine(name + " = " + record->ValueText(), Log, true);
    if (read || !NumberOrBool(*record))
        return true;
    console.AddLine(name + ": \"" + value + "\" is not a valid " + TypeWord(*record), Error, true);
    return false;
}

// The rest of the line (up to the next script line) runs no more.
static void DropRestOfLine(CommandSequence& sequence)
{
    while (!sequence.commands.empty() && sequence.commands.front().kind != PendingCommand::Line)
        sequence.commands.pop_front();
}

// The alias's commands go first in the queue, then its Function echo, so that
// they run in its place, also across a wait.
static bool CallAlias(DropConsole& console, const std::string& line, const std::string& name,
                      int depth, CommandSequence& sequence)
{
    if (line.size() > name.size()) {
        console.PrintError("alias %s: takes no arguments", name.c_str());
        return false;
    }
    if (depth >= kMaxAliasDepth) {
        console.PrintError("alias %s: recursion deeper than %d", name.c_str(), kMaxAliasDepth);
        DropRestOfLine(sequence);
        return false;
    }
    const std::vector<std::string> commands = DropConsole::SplitCommands(console.aliases[name]);
    sequence.aliasCommands += (int)commands.size() + 1;
    if (sequence.aliasCommands > kMaxAliasCommands) {
        console.PrintError("alias %s: more than %d commands from aliases in one line", name.c_str(),
                           kMaxAliasCommands);
        DropRestOfLine(sequence);
        return false;
    }
    sequence.commands.push_front(PendingCommand{PendingCommand::AliasEcho, name, depth});
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        sequence.commands.push_front(PendingCommand{PendingCommand::Part, *it, depth + 1});
    return true;
}

// Whether the text after a command's name is an assignment to it ("cmd = 5"
// is echoed, as for any name) rather than its arguments.
static bool AssignsTo(const std::string& line, size_t blank)
{
    const size_t next = line.find_first_not_of(' ', blank);
    return next != std::string::npos && line[next] == '=';
}

// One command, as if typed alone. sequence null: history loading.
static bool ExecuteCommand(DropConsole& console, const std::string& line, int depth,
                           CommandSequence* sequence)
{
    const bool execute = sequence != nullptr;
    ConsoleVars::Trie& trie = GetTrie();
    if (TrieNode* const leaf = trie.Find(line)) {
        bool ok = true;
        if (IsCommand(leaf)) {
            ok = console.CallCommand(line, RecordOf(leaf), execute);
            console.AddLine(MaskSecrets(line), Function, true);
        } else {
            console.AddLine(line + " = " + RecordOf(leaf)->ValueText(), Log, true);
        }
        return ok;
    }

    const size_t blank = line.find(' ');
    const std::string first = line.substr(0, blank);
    TrieNode* const firstLeaf = trie.Find(first);
    if (execute && !firstLeaf && console.aliases.count(first))
        return CallAlias(console, line, first, depth, *sequence);
    if (blank != std::string::npos && IsCommand(firstLeaf) && !AssignsTo(line, blank)) {
        const bool ok = console.CallCommand(line, RecordOf(firstLeaf), execute);
        console.AddLine(MaskSecrets(line), Function, true);
        return ok;
    }

    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        return ExecuteAssignment(console, line, equals, execute);

    if (blank != std::string::npos) {
        if (execute)
            console.AddLine("-console: " + first + ": function not found", Error, true);
        return false;
    }
    if (execute)
        console.AddLine("-console: " + line + ": command not found", Error, true);
    return false;
}

// A line's own part: trimmed, entered into the history, split. A line with
// no command shows an empty row.
static std::vector<std::string> EnterLine(DropConsole& console, std::string line)
{
    DropConsole::Trim(line);
    if (!line.empty())
        console.AddLine(MaskSecrets(line), Command, false);
    std::vector<std::string> commands = DropConsole::SplitCommands(line);
    if (commands.empty())
        console.AddLine(" ", Log, true);
    return commands;
}

// One command whose exception, if it throws (memory refused after its own
// check passed, say), is its failure and not the program's: it gets an Error
// line and the commands after it run on, as after any command that failed.
// Every way the console runs a command (typed, a key, a script, the initial
// script, after a wait) comes through here.
static bool GuardedCommand(DropConsole& console, const PendingCommand& command,
                           CommandSequence& sequence)
{
    try {
        return ExecuteCommand(console, command.text, command.depth, &sequence);
    } catch (const std::bad_alloc&) {
        console.PrintError("Error: not enough memory for that command.");
    } catch (const std::exception& e) {
        console.PrintError("Error: that command failed: %s.", e.what());
    } catch (...) {
        console.PrintError("Error: that command failed.");
    }
    return false;
}

// The sequence's quiet flag holds while its commands run, and comes back off
// however they end (a command may throw).
static bool RunSequence(DropConsole& console, CommandSequence& sequence)
{
    CommandQueue& queue = *console.pQueue;
    const ScopedValue<bool> quiet(queue.quiet, sequence.quiet);
    const ScopedValue<unsigned> ticket(queue.ticket, sequence.ticket);
    bool ok = true;
    sequence.waiting = false;
    while (!sequence.commands.empty()) {
        PendingCommand command = std::move(sequence.commands.front());
        sequence.commands.pop_front();
        if (command.kind == PendingCommand::AliasEcho) {
            console.AddLine(command.text, Function, true);
            continue;
        }
        if (command.kind == PendingCommand::Line) {
            const std::vector<std::string> commands = EnterLine(console, command.text);
            sequence.aliasCommands = 0;
            for (auto it = commands.rbegin(); it != commands.rend(); ++it)
                sequence.commands.push_front(PendingCommand{PendingCommand::Part, *it, 0});
            continue;
        }
        queue.waitFrames = 0;
        ok = GuardedCommand(console, command, sequence) && ok;
        if (queue.waitFrames > 0) {
            sequence.resumeFrame = queue.frame + (unsigned long long)queue.waitFrames;
            sequence.waiting = true;
            queue.waitFrames = 0;
            return ok;
        }
    }
    return ok;
}

// A sequence that waits is kept; lineWaiting tells a script reader to queue
// its remaining lines behind it. Commands run from a quiet command (a key's)
// are quiet too.
static bool RunCommands(DropConsole& console, const std::vector<std::string>& commands, bool quiet,
                        unsigned ticket = 0)
{
    CommandQueue& queue = *console.pQueue;
    CommandSequence sequence;
    sequence.quiet = quiet || queue.quiet;
    sequence.ticket = ticket ? ticket : queue.ticket;
    for (const std::string& command : commands)
        sequence.commands.push_back(PendingCommand{PendingCommand::Part, command, 0});
    const bool ok = RunSequence(console, sequence);
    queue.lineWaiting = nullptr;
    if (sequence.waiting) {
        queue.waiting.push_back(std::move(sequence));
        queue.lineWaiting = &queue.waiting.back();
    }
    return ok;
}

bool DropConsole::ExecuteCommandLine(bool execute)
{
    const std::vector<std::string> commands = EnterLine(*this, lineLeft + lineRight);
    if (commands.empty()) {
        pQueue->lineWaiting = nullptr;
        return true;
    }
    if (execute)
        return RunCommands(*this, commands, false);
    bool ok = true;
    for (const std::string& command : commands)
        ok = ExecuteCommand(*this, command, 0, nullptr) && ok;
    pQueue->lineWaiting = nullptr;
    return ok;
}

bool DropConsole::ExecuteText(const std::string& text)
{
    CheckInit();
    return RunCommands(*this, SplitCommands(text), false);
}

bool RunQuietly(DropConsole& console, const std::string& text)
{
    console.CheckInit();
    return RunCommands(console, DropConsole::SplitCommands(text), true);
}

bool RunCaptured(DropConsole& console, const std::string& text, unsigned ticket)
{
    console.CheckInit();
    return RunCommands(console, DropConsole::SplitCommands(text), true, ticket);
}

bool CommandsWaitingFor(const DropConsole& console, unsigned ticket)
{
    for (const CommandSequence& sequence : console.pQueue->waiting)
        if (sequence.ticket == ticket)
            return true;
    return false;
}

unsigned RunningTicket(const DropConsole& console)
{
    return console.pQueue->ticket;
}

// A secret's value is whatever follows its name in a command: the
// assignment "rcon.password = x", the mistyped "rcon.password x", the values
// of "toggle rcon.password a b". It becomes ********. Quoted text is a line
// of its own (an alias's or a binding's commands) and is masked as one.
// `secret` gets the first such name.
static std::string MaskLine(const std::string& line, std::string* secret);

static bool IsSecretName(const std::string& word)
{
    TrieNode* const leaf = GetTrie().Find(word);
    return leaf && !IsCommand(leaf) && RecordOf(leaf)->secret;
}

static std::string MaskCommand(const std::string& command, std::string* secret)
{
    std::string masked;
    size_t i = 0;
    while (i < command.size()) {
        if (command[i] == '"') {
            const size_t close = std::min(command.find('"', i + 1), command.size());
            masked += '"' + MaskLine(command.substr(i + 1, close - i - 1), secret);
            if (close < command.size())
                masked += '"';
            i = close + 1;
            continue;
        }
        if (command[i] == ' ' || command[i] == '=') {
            masked += command[i++];
            continue;
        }
        const size_t end = std::min(command.find_first_of(" =\"", i), command.size());
        const std::string word = command.substr(i, end - i);
        masked += word;
        i = end;
        if (!IsSecretName(word))
            continue;
        size_t value = command.find_first_not_of(' ', i);
        if (value != std::string::npos && command[value] == '=')
            value = command.find_first_not_of(' ', value + 1);
        if (value == std::string::npos) // "rcon.password", "rcon.password =": no value
            continue;
        if (secret && secret->empty())
            *secret = word;
        const size_t equals = command.find('=', i);
        if (equals != std::string::npos && equals < value)
            masked += command.substr(i, equals + 1 - i);
        return masked + " ********";
    }
    return masked;
}

static std::string MaskLine(const std::string& line, std::string* secret)
{
    std::string masked;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"')
            quoted = !quoted;
        if (i < line.size() && (line[i] != ';' || quoted))
            continue;
        masked += MaskCommand(line.substr(start, i - start), secret);
        if (i < line.size())
            masked += ';';
        start = i + 1;
    }
    return masked;
}

std::string MaskSecrets(const std::string& line)
{
    return MaskLine(line, nullptr);
}

std::string SecretGiven(const std::string& line)
{
    std::string secret;
    MaskLine(line, &secret);
    return secret;
}

void HoldRunningSequence(DropConsole& console, int frames)
{
    console.pQueue->waitFrames = frames;
}

bool RunningQuietly(const DropConsole& console)
{
    return console.pQueue->quiet;
}

CommandSequence* WaitingLine(DropConsole& console)
{
    return console.pQueue->lineWaiting;
}

bool CommandsWaiting(const DropConsole& console)
{
    return !console.pQueue->waiting.empty();
}

void DropWaitingCommands(DropConsole& console)
{
    console.pQueue->waiting.clear();
    console.pQueue->lineWaiting = nullptr;
}

// Sequences that wait again are put at the end with a later frame, so each
// runs at most once per frame.
void DropConsole::AdvanceFrame()
{
    CommandQueue& queue = *pQueue;
    ++queue.frame;
    for (auto it = queue.waiting.begin(); it != queue.waiting.end();) {
        if (it->resumeFrame > queue.frame) {
            ++it;
            continue;
        }
        CommandSequence sequence = std::move(*it);
        if (queue.lineWaiting == &*it)
            queue.lineWaiting = nullptr;
        it = queue.waiting.erase(it);
        RunSequence(*this, sequence);
        if (sequence.waiting)
            queue.waiting.push_back(std::move(sequence));
    }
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
