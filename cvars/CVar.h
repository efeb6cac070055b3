// Typed console variables: the record, registration, by-name access and the
// text form of each of the six value types (int, float, bool, string,
// GLColor, CommandFunction). A command is a variable of type CommandFunction.
#pragma once

#include "cvars/Trie.h"

#include <string>
#include <vector>

namespace ConsoleVars {

enum CVarException { NoSuchCVar = 1, CVarNameTaken = 2, CVarNameReserved = 3 };

struct GLColor {
    float r, g, b, a; // nominally 0..1; text form on the 0..255 scale
};

// A console command: receives the argument words (may be null), returns success.
typedef bool (*CommandFunction)(std::vector<std::string>* args);

struct CVar {
    std::string name;
    void* value; // owned storage of the value type; its address never changes
    std::string help;
    std::string (*typeName)(const void* value);
    std::string (*toText)(const void* value);
    void (*fromText)(void* value, const std::string& text);

    std::string ValueText() const { return toText(value); }
    void SetFromText(const std::string& text) { fromText(value, text); }
    std::string TypeName() const { return typeName(value); }
};

// Text conversions per value type (CVar.cpp defines the six instances).
template <typename T> std::string TypeNameOf(const void* value);
template <typename T> std::string ToText(const void* value);
template <typename T> void FromText(void* value, const std::string& text);

// Creates the record, storage holding value; throws CVarNameTaken if the name
// exists. Does not check reserved names (the registry's own settings use it).
template <typename T>
CVar* CreateCVar(const std::string& name, const T& value, const std::string& help);

// Registers a variable and returns a reference to its storage, valid for the
// life of the process. Throws CVarNameTaken or CVarNameReserved.
template <typename T>
T& RegisterCVar(const std::string& name, const T& value,
                const std::string& help = "No help available");

// Storage of a registered variable; the caller names the type it was created
// with. Throws NoSuchCVar.
template <typename T> T& CVarValue(const std::string& name);
std::string CVarHelp(const std::string& name); // throws NoSuchCVar

// Whether a leaf's record is a command.
bool IsCommand(const TrieNode* leaf);

// The record a leaf stands for.
inline CVar* RecordOf(const TrieNode* leaf) { return static_cast<CVar*>(leaf->data); }

} // namespace ConsoleVars
