// Typed console variables: the record, registration, by-name access and the
// text form of each of the six value types (int, float, bool, string,
// GLColor, CommandFunction). A command is a variable of type CommandFunction.
//
// The registry is process-wide and only grows: a name is registered once per
// process, and the registry owns every record and every value for the life of
// the process. A program keeps the reference RegisterCVar returns and reads
// or writes the value through it; the console reads and sets the same value.
#pragma once

#include "cvars/Trie.h"

#include <string>
#include <vector>

namespace ConsoleVars {

// What registration and by-name access throw (as the plain enum value).
enum CVarException { NoSuchCVar = 1, CVarNameTaken = 2, CVarNameReserved = 3 };

struct GLColor {
    float r, g, b, a; // nominally 0..1; text form on the 0..255 scale
};

// A console command: receives the argument words (may be null), returns success.
typedef bool (*CommandFunction)(std::vector<std::string>* args);

// One registered variable. Programs rarely touch records: the reference from
// RegisterCVar is the variable.
struct CVar {
    std::string name;
    void* value; // owned storage of the value type; its address never changes
    std::string help;
    std::string (*typeName)(const void* value);
    std::string (*toText)(const void* value);
    // False when the text holds no value of the type (the value stays).
    bool (*fromText)(void* value, const std::string& text);
    // Reads text into the value, keeps it within its bounds and calls the
    // change callback when the value changed (one function per value type).
    bool (*setFromText)(CVar& var, const std::string& text);
    void (*onChange)();     // the registrant's callback, void (*)(const T&); null: none
    bool bounded;           // int and float only: kept within [minValue, maxValue]
    double minValue, maxValue;
    void* defaultValue;     // owned copy of the value it was registered with
    bool (*isDefault)(const CVar& var);
    void (*resetToDefault)(CVar& var); // as setFromText: bounds, change callback
    // A secret (a password): its value text is "********" wherever it is
    // shown, and no variable file holds it. The program reads the value
    // through its reference.
    bool secret = false;

    std::string ValueText() const { return secret ? std::string("********") : toText(value); }
    std::string DefaultText() const { return toText(defaultValue); }
    // Every change by the console, a variable file or a script comes here.
    // Returns false when the text holds no value of the type: the value is
    // then unchanged (a colour reads every text; a string takes it whole).
    bool SetFromText(const std::string& text) { return setFromText(*this, text); }
    // The registered value again, as if set by the console.
    void ResetToDefault() { resetToDefault(*this); }
    bool IsDefault() const { return isDefault(*this); }
    std::string TypeName() const { return typeName(value); }
};

// Text conversions per value type (CVar.cpp defines the six instances).
template <typename T> std::string TypeNameOf(const void* value);
template <typename T> std::string ToText(const void* value);
template <typename T> bool FromText(void* value, const std::string& text);

// Creates the record, storage holding value; throws CVarNameTaken if the name
// exists. Does not check reserved names (the registry's own settings use it).
template <typename T>
CVar* CreateCVar(const std::string& name, const T& value, const std::string& help);

// Registers a variable and returns a reference to its storage, valid for the
// life of the process. Throws CVarNameTaken or CVarNameReserved ("true",
// "false", "not"). onChange, if given, is called with the new value after
// every change made from text (console, variable file, script); writes
// through the reference do not call it. T: int, float, bool, std::string,
// GLColor or CommandFunction.
template <typename T>
T& RegisterCVar(const std::string& name, const T& value,
                const std::string& help = "No help available",
                void (*onChange)(const T& value) = nullptr);

// The same for an int or float kept within the inclusive bounds [min, max]
// (min <= max): a value set from text outside them is clamped, and a note
// naming the variable and its bounds goes to NoteHandler. The initial value
// is clamped too.
template <typename T>
T& RegisterCVar(const std::string& name, const T& value, const T& min, const T& max,
                const std::string& help = "No help available",
                void (*onChange)(const T& value) = nullptr);

// Storage of a registered variable; the caller names the type it was created
// with. Throws NoSuchCVar.
template <typename T> T& CVarValue(const std::string& name);
std::string CVarHelp(const std::string& name); // throws NoSuchCVar

// Receives the registry's notes for the user (a value clamped to its
// bounds). The console sets it to print them as Log lines; null drops them.
extern void (*NoteHandler)(const std::string& text);

// Whether a leaf's record is a command.
bool IsCommand(const TrieNode* leaf);

// The record a leaf stands for.
inline CVar* RecordOf(const TrieNode* leaf) { return static_cast<CVar*>(leaf->data); }

} // namespace ConsoleVars
