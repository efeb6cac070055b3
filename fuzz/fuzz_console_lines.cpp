// Random lines through ExecuteCommandLine: chaining, quotes, aliases that
// define and call aliases, toggle, increment, reset, changed, echo and wait,
// then the frames that run what waits. Only the command language's commands
// are registered (none touches a file or ends the process), beside variables
// of every type. The input is split into lines at '\n'.
#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/DropConsole.h"

#include <cstdlib>

using namespace ConsoleVars;

static DropConsole* console = nullptr;
static int levelChanges = 0;

static void OnLevel(const int&) { ++levelChanges; }
static bool Noop(std::vector<std::string>*) { return true; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    console = new DropConsole(); // never destroyed: its destructor would write files
    // Initialised as far as the lines care: no GL, no files read, and the
    // built-in commands left out (only those registered below are wanted).
    console->bInitialised = true;
    console->viewport[2] = 1024;
    console->viewport[3] = 768;
    RegisterCVar<int>("i", 5);
    RegisterCVar<int>("lim", 3, 0, 9, "bounded", OnLevel);
    RegisterCVar<float>("f", 0.75f);
    RegisterCVar<float>("g", 1.0f, -2.0f, 2.0f);
    RegisterCVar<bool>("b", true);
    RegisterCVar<std::string>("s", "word");
    RegisterCVar<GLColor>("c", GLColor{1.0f, 0.5f, 0.25f, 1.0f});
    RegisterCVar<CommandFunction>("cmd", &Noop);
    RegisterCVar<CommandFunction>("echo", ConsoleEcho);
    RegisterCVar<CommandFunction>("alias", ConsoleAlias);
    RegisterCVar<CommandFunction>("unalias", ConsoleUnalias);
    RegisterCVar<CommandFunction>("toggle", ConsoleToggle);
    RegisterCVar<CommandFunction>("increment", ConsoleIncrement);
    RegisterCVar<CommandFunction>("reset", ConsoleReset);
    RegisterCVar<CommandFunction>("changed", ConsoleChanged);
    RegisterCVar<CommandFunction>("wait", ConsoleWait);
    return 0;
}

// What must hold whatever was typed.
static void Check()
{
    for (const auto& alias : console->aliases) {
        if (alias.first.empty() || alias.first.find_first_of("\"= ;") != std::string::npos ||
            GetTrie().Exists(alias.first))
            abort();
    }
    const float g = CVarValue<float>("g");
    const int lim = CVarValue<int>("lim");
    if (!(g >= -2.0f && g <= 2.0f) || lim < 0 || lim > 9)
        abort();
    if ((int)console->lines.size() > (console->nMaxHistory > 1 ? console->nMaxHistory : 1))
        abort();
}

// Each command trimmed and non-empty (a line of blanks without ';' stays as
// it is), with every ';' of it inside quotes.
static void CheckSplit(const std::string& line)
{
    for (const std::string& command : DropConsole::SplitCommands(line)) {
        const bool blanks = command.find_first_not_of(' ') == std::string::npos;
        if (command.empty() || (blanks && command != line) ||
            (!blanks && (command.front() == ' ' || command.back() == ' ')))
            abort();
        bool quoted = false;
        for (const char c : command) {
            if (c == '"')
                quoted = !quoted;
            if (c == ';' && !quoted)
                abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        CheckSplit(line);
        console->lineLeft = line;
        console->lineRight.clear();
        console->ExecuteCommandLine(true);
        Check();
        console->AdvanceFrame();
        start = end + 1;
    }
    // Whatever still waits gets its frames, up to a bound: an alias that
    // waits and calls itself stops at the depth limit, a long wait does not.
    for (int frame = 0; frame < 2100 && CommandsWaiting(*console); ++frame) {
        console->AdvanceFrame();
        Check();
    }

    // The next input starts afresh.
    DropWaitingCommands(*console);
    console->aliases.clear();
    console->lines.clear();
    console->lineLeft.clear();
    for (TrieNode* leaf : GetTrie().CollectLeaves(GetTrie().root))
        if (!IsCommand(leaf))
            RecordOf(leaf)->ResetToDefault();
    return 0;
}
