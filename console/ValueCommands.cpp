// Commands that change a variable by name the way an assignment does (bounds
// clamp, change callbacks run) and print "NAME = VALUE":
//   ConsoleToggle      0 and 1, or the next of a list of values
//   ConsoleIncrement   a step, wrapping between two limits
//   ConsoleReset       the value it was registered with
//   ConsoleChanged     the variables that differ from that value
// Each error is one Error line with the usage, and changes nothing.
#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "cvars/Numbers.h"

#include <cfloat>
#include <climits>
#include <cstdio>

using ConsoleVars::CVar;
using ConsoleVars::ReadNumber;

static const std::vector<std::string> kNoArgs;

static const std::vector<std::string>& Words(std::vector<std::string>* args)
{
    return args ? *args : kNoArgs;
}

static void PrintValue(DropConsole& console, const CVar& record)
{
    console.AddLine(record.name + " = " + record.ValueText(), Log, true);
}

// The variable named, or null after the error line. Commands are no variables.
static CVar* VariableNamed(DropConsole& console, const char* command, const std::string& name,
                           const char* usage)
{
    const ConsoleVars::TrieNode* const leaf = ConsoleVars::GetTrie().Find(name);
    if (!leaf || ConsoleVars::IsCommand(leaf)) {
        console.PrintError("%s: %s is not a variable (usage: %s)", command, name.c_str(), usage);
        return nullptr;
    }
    return ConsoleVars::RecordOf(leaf);
}

// The text the variable's conversion reads back as exactly this number.
static std::string NumberText(double number, bool isInt)
{
    char text[64];
    if (isInt)
        snprintf(text, sizeof(text), "%lld", (long long)number);
    else
        snprintf(text, sizeof(text), "%.9g", number);
    return text;
}

static const char* const kToggleUsage = "toggle NAME [V1 V2 ...]";

bool ConsoleToggle(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    const std::vector<std::string>& words = Words(args);
    if (words.empty()) {
        console->PrintError("toggle: missing NAME (usage: %s)", kToggleUsage);
        return false;
    }
    CVar* const record = VariableNamed(*console, "toggle", words[0], kToggleUsage);
    if (!record)
        return false;
    // Its values would be typed into the history, and its shown value is
    // ******** whatever it holds: a secret is set by an assignment only.
    if (record->secret) {
        console->PrintError("toggle: %s is a secret: set it with %s = VALUE (usage: %s)",
                            record->name.c_str(), record->name.c_str(), kToggleUsage);
        return false;
    }
    const std::string type = TypeWord(*record);

    std::string next;
    if (words.size() == 1) {
        if (type != "bool" && type != "int") {
            console->PrintError("toggle: %s is a %s, not a bool or int (usage: %s)",
                                record->name.c_str(), type.c_str(), kToggleUsage);
            return false;
        }
        next = record->ValueText() == "0" ? "1" : "0";
    } else {
        const std::string current = record->ValueText();
        size_t at = 1;
        while (at < words.size() && words[at] != current)
            ++at;
        next = at + 1 < words.size() ? words[at + 1] : words[1];
    }

    // A number is checked whole before anything changes, and set in the text
    // the conversion reads back exactly.
    if (NumberOrBool(*record)) {
        double number;
        const bool isFloat = type == "float";
        if (!ReadNumber(next, !isFloat, number) || (type == "bool" && number != 0 && number != 1)) {
            console->PrintError("toggle: \"%s\" is not a valid %s (usage: %s)", next.c_str(),
                                type.c_str(), kToggleUsage);
            return false;
        }
        next = NumberText(number, !isFloat);
    }
    record->SetFromText(next);
    PrintValue(*console, *record);
    return true;
}

static const char* const kIncrementUsage = "increment NAME STEP [MIN MAX]";

bool ConsoleIncrement(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    const std::vector<std::string>& words = Words(args);
    static const char* const missing[] = {"NAME", "STEP", nullptr, "MAX"};
    if (words.size() < 4 && missing[words.size()]) {
        console->PrintError("increment: missing %s (usage: %s)", missing[words.size()],
                            kIncrementUsage);
        return false;
    }
    if (words.size() > 4) {
        console->PrintError("increment: too many arguments (usage: %s)", kIncrementUsage);
        return false;
    }
    CVar* const record = VariableNamed(*console, "increment", words[0], kIncrementUsage);
    if (!record)
        return false;
    const std::string type = TypeWord(*record);
    if (type != "int" && type != "float") {
        console->PrintError("increment: %s is a %s, not an int or float (usage: %s)",
                            record->name.c_str(), type.c_str(), kIncrementUsage);
        return false;
    }
    const bool isInt = type == "int";

    double numbers[3] = {0, 0, 0}; // step, min, max
    for (size_t i = 1; i < words.size(); ++i) {
        if (!ReadNumber(words[i], isInt, numbers[i - 1])) {
            console->PrintError("increment: \"%s\" is not a valid %s (usage: %s)", words[i].c_str(),
                                type.c_str(), kIncrementUsage);
            return false;
        }
    }
    const double min = numbers[1], max = numbers[2];
    const bool wraps = words.size() == 4;
    if (wraps && min > max) {
        console->PrintError("increment: MIN %s is above MAX %s (usage: %s)", words[2].c_str(),
                            words[3].c_str(), kIncrementUsage);
        return false;
    }

    double value = isInt ? *static_cast<const int*>(record->value)
                         : *static_cast<const float*>(record->value);
    value += numbers[0];
    if (wraps && value > max)
        value = min;
    else if (wraps && value < min)
        value = max;
    // Past the type's range the value stops at its limit.
    const double limit = isInt ? (double)INT_MAX : (double)FLT_MAX;
    const double lowest = isInt ? (double)INT_MIN : -(double)FLT_MAX;
    value = value > limit ? limit : (value < lowest ? lowest : value);
    record->SetFromText(NumberText(value, isInt));
    PrintValue(*console, *record);
    return true;
}

bool ConsoleReset(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    const std::vector<std::string>& words = Words(args);
    if (words.size() != 1) {
        console->PrintError("reset: %s (usage: reset NAME)",
                            words.empty() ? "missing NAME" : "too many arguments");
        return false;
    }
    CVar* const record = VariableNamed(*console, "reset", words[0], "reset NAME");
    if (!record)
        return false;
    record->ResetToDefault();
    PrintValue(*console, *record);
    return true;
}

// In the trie's order, as tab completion and the variable files list them.
bool ConsoleChanged(std::vector<std::string>* args)
{
    DropConsole* const console = CurrentConsole;
    if (!console)
        return false;
    if (!Words(args).empty()) {
        console->PrintError("changed: too many arguments (usage: changed)");
        return false;
    }
    ConsoleVars::Trie& trie = ConsoleVars::GetTrie();
    bool any = false;
    for (const ConsoleVars::TrieNode* leaf : trie.CollectLeaves(trie.root)) {
        if (ConsoleVars::IsCommand(leaf))
            continue;
        const CVar& record = *ConsoleVars::RecordOf(leaf);
        if (record.IsDefault())
            continue;
        console->AddLine(record.name + " = " + record.ValueText() + " (default " +
                         record.DefaultText() + ")", Log, true);
        any = true;
    }
    if (!any)
        console->Printf("No variable differs from its default.");
    return true;
}
