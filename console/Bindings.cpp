// Key bindings: what a key press and release run, the held actions, and the
// commands that change and show the bindings.
//
//   PlusWords            the '+' words of a binding's commands
//   RegisterDefaultBind, BindKeyDown, BindKeyUp, ReleaseHeldKeys
//   bind, unbind, unbindall, bind.reset, bindlist
//   RegisterBindCommands
// Every command acts on CurrentConsole.
#include "console/Bindings.h"

#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/DropConsole.h"
#include "console/BindFile.h"

#include <algorithm>
#include <cstdio>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// The first word of each command when it starts with '+': the actions a
// press begins.
static std::vector<std::string> PlusWords(const std::string& text)
{
    std::vector<std::string> words;
    for (const std::string& command : DropConsole::SplitCommands(text)) {
        const std::string word = command.substr(0, command.find(' '));
        if (word.size() > 1 && word[0] == '+')
            words.push_back(word);
    }
    return words;
}

static bool Bindable(int key)
{
    return key > BindKey::NoKey && key < BindKey::Count && key != BindKey::Grave &&
           key != BindKey::Escape && !BindKeyName(key).empty();
}

bool DropConsole::RegisterDefaultBind(const std::string& key, const std::string& commands)
{
    const int code = BindKeyFromName(key);
    if (!Bindable(code))
        return false;
    bindings.defaults.push_back({code, commands});
    if (!bindings.loaded)
        bindings.commands[code] = commands;
    return true;
}

bool DropConsole::BindKeyDown(int key)
{
    if (key <= BindKey::NoKey || key >= BindKey::Count || bindings.commands[key].empty())
        return false;
    // Taken before running: the commands may change the binding.
    const std::string commands = bindings.commands[key];
    const std::vector<std::string> words = PlusWords(commands);
    // A press of a key already down is the key repeating: an action it holds
    // is not begun again, any other binding runs at every press.
    if (bindings.down[key] && !words.empty())
        return true;
    if (!bindings.down[key])
        for (const std::string& word : words)
            bindings.held.push_back(HeldAction{key, word});
    bindings.down[key] = true;
    // A key press is not typing: the commands' output goes to the log, but
    // neither the history nor the echo of a command gets a line.
    RunQuietly(*this, commands);
    return true;
}

static bool HeldByAnyKey(const std::vector<HeldAction>& held, const std::string& word)
{
    for (const HeldAction& h : held)
        if (h.word == word)
            return true;
    return false;
}

bool DropConsole::BindKeyUp(int key)
{
    if (key <= BindKey::NoKey || key >= BindKey::Count || !bindings.down[key])
        return false;
    bindings.down[key] = false;
    std::vector<std::string> ended;
    std::vector<HeldAction>& held = bindings.held;
    for (size_t i = 0; i < held.size();) {
        if (held[i].key == key) {
            ended.push_back(held[i].word);
            held.erase(held.begin() + i);
        } else {
            i++;
        }
    }
    // An action two keys hold ends with the second release.
    for (const std::string& word : ended)
        if (!HeldByAnyKey(held, word))
            RunQuietly(*this, "-" + word.substr(1));
    return true;
}

void DropConsole::ReleaseHeldKeys()
{
    std::vector<std::string> ended;
    for (const HeldAction& h : bindings.held)
        if (std::find(ended.begin(), ended.end(), h.word) == ended.end())
            ended.push_back(h.word);
    bindings.held.clear();
    std::fill(std::begin(bindings.down), std::end(bindings.down), false);
    for (const std::string& word : ended)
        RunQuietly(*this, "-" + word.substr(1));
}

// The commands ------------------------------------------------------------

// The key a command names, or None after the Error line saying why.
static int KeyArgument(DropConsole& console, const std::string& name)
{
    const int key = BindKeyFromName(name);
    if (key == BindKey::NoKey) {
        console.PrintError("\"%s\" isn't a valid key", name.c_str());
        return BindKey::NoKey;
    }
    if (!Bindable(key)) {
        console.PrintError("\"%s\" cannot be bound", BindKeyName(key).c_str());
        return BindKey::NoKey;
    }
    return key;
}

bool BindFromText(DropConsole& console, const std::string& key, const std::string& commands)
{
    const int code = KeyArgument(console, key);
    if (code == BindKey::NoKey)
        return false;
    // bind KEY "" unbinds
    console.bindings.commands[code] =
        commands.find_first_not_of(' ') == std::string::npos ? std::string() : commands;
    return true;
}

static bool Bind(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    if (!args || args->empty() || (*args)[0].empty()) {
        console->PrintError("usage: bind KEY [COMMANDS]");
        return false;
    }
    if (args->size() == 1) {
        const int key = KeyArgument(*console, (*args)[0]);
        if (key == BindKey::NoKey)
            return false;
        const std::string name = BindKeyName(key);
        const std::string& commands = console->bindings.commands[key];
        if (commands.empty())
            console->Printf("\"%s\" is not bound", name.c_str());
        else
            console->Printf("\"%s\" = \"%s\"", name.c_str(), MaskSecrets(commands).c_str());
        return true;
    }
    // The same quote rule as alias: one pair around all of COMMANDS comes off.
    std::string commands = JoinArgs(*args, 1);
    DropConsole::Trim(commands);
    // The bindings file is plain text, and a masked binding would set ********.
    const std::string secret = SecretGiven(commands);
    if (!secret.empty()) {
        console->PrintError("bind: %s not bound: it sets the secret %s, and bindings are saved in "
                            "plain text (type the assignment instead)", (*args)[0].c_str(), secret.c_str());
        return false;
    }
    if (!BindFromText(*console, (*args)[0], Unquoted(commands)))
        return false;
    SaveBindings(*console);
    return true;
}

static bool Unbind(std::vector<std::string>* args)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    if (!args || args->empty() || (*args)[0].empty()) {
        console->PrintError("usage: unbind KEY");
        return false;
    }
    const int key = KeyArgument(*console, (*args)[0]);
    if (key == BindKey::NoKey)
        return false;
    console->bindings.commands[key].clear();
    SaveBindings(*console);
    return true;
}

void UnbindAll(KeyBindings& bindings)
{
    for (std::string& commands : bindings.commands)
        commands.clear();
}

static bool UnbindAllCommand(std::vector<std::string>*)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    UnbindAll(console->bindings);
    SaveBindings(*console);
    return true;
}

void ResetBindings(KeyBindings& bindings)
{
    UnbindAll(bindings);
    for (const auto& binding : bindings.defaults)
        bindings.commands[binding.first] = binding.second;
}

static bool BindReset(std::vector<std::string>*)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    ResetBindings(console->bindings);
    SaveBindings(*console);
    return true;
}

std::vector<int> BoundKeysByName(const KeyBindings& bindings)
{
    std::vector<int> keys;
    for (int key = 0; key < BindKey::Count; key++)
        if (!bindings.commands[key].empty())
            keys.push_back(key);
    std::sort(keys.begin(), keys.end(),
              [](int a, int b) { return BindKeyName(a) < BindKeyName(b); });
    return keys;
}

static bool BindList(std::vector<std::string>*)
{
    DropConsole* console = CommandConsole();
    if (!console)
        return false;
    for (int key : BoundKeysByName(console->bindings))
        console->Printf("%s \"%s\"", BindKeyName(key).c_str(),
                        MaskSecrets(console->bindings.commands[key]).c_str());
    return true;
}

void RegisterBindCommands()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCVar<CommandFunction>("bind", Bind, "bind KEY COMMANDS: KEY runs COMMANDS while the console is closed; bind KEY shows them");
    RegisterCVar<CommandFunction>("unbind", Unbind, "unbind KEY: KEY runs nothing");
    RegisterCVar<CommandFunction>("unbindall", UnbindAllCommand, "Removes every key binding");
    RegisterCVar<CommandFunction>("bind.reset", BindReset, "Puts the program's default key bindings back");
    RegisterCVar<CommandFunction>("bindlist", BindList, "Lists every key binding");
}
