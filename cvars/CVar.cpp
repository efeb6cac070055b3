// Typed console variables.
//   TypeNameOf, ToText, FromText   the text form of int, float, bool,
//                                  string, GLColor and CommandFunction
//   SetTyped                       a value set from text: bounds, change callback
//   CreateCVar, RegisterCVar       new records (reserved: true, false, not)
//   CVarValue, CVarHelp            by-name access (throw NoSuchCVar)
//   IsCommand                      whether a leaf is a command
// Every template is instantiated here for the six value types.
#include "cvars/CVar.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <typeinfo>

namespace ConsoleVars {

template <typename T> std::string TypeNameOf(const void*)
{
    std::ostringstream out;
    out << typeid(T).name();
    return out.str();
}

// Numbers, strings and bools print with the stream defaults (precision 6,
// bools as 0 and 1).
template <typename T> std::string ToText(const void* value)
{
    std::ostringstream out;
    out << *static_cast<const T*>(value);
    return out.str();
}

// A failed extraction writes 0 or the type's limit into its target, so the
// number is read into a temporary and stored only when it was read cleanly.
template <typename T> bool FromText(void* value, const std::string& text)
{
    std::istringstream in(text);
    T read;
    if (!(in >> read))
        return false;
    *static_cast<T*>(value) = read;
    return true;
}

template <> bool FromText<bool>(void* value, const std::string& text)
{
    std::istringstream in(text);
    int read;
    if (!(in >> read) || (read != 0 && read != 1))
        return false;
    *static_cast<bool*>(value) = read == 1;
    return true;
}

// 0..1 to 0..255, truncated toward zero. Saturates where the product leaves
// the int range (only reachable by a colour registered out of range), since
// that conversion is undefined.
static int ColorByte(float component)
{
    const double scaled = component * 255.0;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return INT_MAX;
    if (scaled <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(scaled);
}

template <> std::string ToText<GLColor>(const void* value)
{
    const GLColor& c = *static_cast<const GLColor*>(value);
    std::ostringstream out;
    out << "[ " << ColorByte(c.r) << ",  " << ColorByte(c.g) << ",  "
        << ColorByte(c.b) << ",  " << ColorByte(c.a) << " ]";
    return out.str();
}

// Always overwrites the colour: components that the pattern does not reach
// become 0. No clamping.
template <> bool FromText<GLColor>(void* value, const std::string& text)
{
    char buffer[1024];
    const size_t length = text.size() < 1023 ? text.size() : 1023;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';

    int r = 0, g = 0, b = 0, a = 0;
    sscanf(buffer, "[ %d, %d, %d, %d ]", &r, &g, &b, &a);

    GLColor& c = *static_cast<GLColor*>(value);
    c.r = static_cast<float>(r / 255.0);
    c.g = static_cast<float>(g / 255.0);
    c.b = static_cast<float>(b / 255.0);
    c.a = static_cast<float>(a / 255.0);
    return true;
}

template <> std::string ToText<CommandFunction>(const void*)
{
    return std::string();
}

template <> bool FromText<CommandFunction>(void*, const std::string&) { return true; }

void (*NoteHandler)(const std::string& text) = nullptr;

static bool SameValue(const GLColor& a, const GLColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

template <typename T> static bool SameValue(const T& a, const T& b)
{
    return a == b;
}

// Only int and float variables have bounds.
template <typename T> static void KeepInBounds(const CVar&, T&) {}

template <typename T> static void ClampNumber(const CVar& var, T& value)
{
    if (!var.bounded || (value >= (T)var.minValue && value <= (T)var.maxValue))
        return;
    const T min = (T)var.minValue, max = (T)var.maxValue;
    const T read = value;
    value = value < min ? min : max;
    if (NoteHandler)
        NoteHandler(var.name + " is bounded to [" + ToText<T>(&min) + ", " + ToText<T>(&max) +
                    "]: " + ToText<T>(&read) + " clamped to " + ToText<T>(&value));
}

template <> void KeepInBounds<int>(const CVar& var, int& value) { ClampNumber(var, value); }
template <> void KeepInBounds<float>(const CVar& var, float& value) { ClampNumber(var, value); }

// After a change to the stored value: bounds, then the callback if the value
// differs from the one before.
template <typename T> static void Changed(CVar& var, const T& before)
{
    T& stored = *static_cast<T*>(var.value);
    KeepInBounds<T>(var, stored);
    if (var.onChange && !SameValue(before, stored))
        reinterpret_cast<void (*)(const T&)>(var.onChange)(stored);
}

// The text is read straight into the value, as for a variable without bounds
// or callback; the value before is kept so that the callback hears only of
// real changes.
template <typename T> static bool SetTyped(CVar& var, const std::string& text)
{
    T& stored = *static_cast<T*>(var.value);
    const T before = stored;
    const bool read = var.fromText(&stored, text);
    Changed<T>(var, before);
    return read;
}

template <typename T> static void ResetTyped(CVar& var)
{
    T& stored = *static_cast<T*>(var.value);
    const T before = stored;
    stored = *static_cast<const T*>(var.defaultValue);
    Changed<T>(var, before);
}

template <typename T> static bool IsDefaultTyped(const CVar& var)
{
    return SameValue(*static_cast<const T*>(var.value), *static_cast<const T*>(var.defaultValue));
}

// A name clash usually happens while static objects are constructed, before
// main, where the exception ends the program without a word: the line says
// which name and why, then the exception goes on as documented.
[[noreturn]] static void ThrowNameError(const std::string& name, CVarException error)
{
    fprintf(stderr, "RegisterCVar: \"%s\" %s\n", name.c_str(),
            error == CVarNameTaken ? "is already registered" : "is a reserved name");
    throw error;
}

template <typename T>
CVar* CreateCVar(const std::string& name, const T& value, const std::string& help)
{
    if (GetTrie().Exists(name))
        ThrowNameError(name, CVarNameTaken);

    CVar* const record = new CVar;
    record->name = name;
    record->value = new T(value);
    record->defaultValue = new T(value);
    record->help = help;
    record->typeName = &TypeNameOf<T>;
    record->toText = &ToText<T>;
    record->fromText = &FromText<T>;
    record->setFromText = &SetTyped<T>;
    record->onChange = nullptr;
    record->bounded = false;
    record->minValue = record->maxValue = 0.0;
    record->isDefault = &IsDefaultTyped<T>;
    record->resetToDefault = &ResetTyped<T>;
    return record;
}

static CVar* RegisterRecord(CVar* record)
{
    GetTrie().Insert(record->name, record);
    return record;
}

static void CheckNewName(const std::string& name)
{
    if (GetTrie().Exists(name))
        ThrowNameError(name, CVarNameTaken);
    if (name == "true" || name == "false" || name == "not")
        ThrowNameError(name, CVarNameReserved);
}

template <typename T>
T& RegisterCVar(const std::string& name, const T& value, const std::string& help,
                void (*onChange)(const T& value))
{
    CheckNewName(name);
    CVar* const record = CreateCVar<T>(name, value, help);
    record->onChange = reinterpret_cast<void (*)()>(onChange);
    return *static_cast<T*>(RegisterRecord(record)->value);
}

template <typename T>
T& RegisterCVar(const std::string& name, const T& value, const T& min, const T& max,
                const std::string& help, void (*onChange)(const T& value))
{
    CheckNewName(name);
    const T initial = value < min ? min : (value > max ? max : value);
    CVar* const record = CreateCVar<T>(name, initial, help);
    record->onChange = reinterpret_cast<void (*)()>(onChange);
    record->bounded = true;
    record->minValue = min;
    record->maxValue = max;
    return *static_cast<T*>(RegisterRecord(record)->value);
}

static CVar* RecordNamed(const std::string& name)
{
    const TrieNode* const leaf = GetTrie().Find(name);
    if (!leaf)
        throw NoSuchCVar;
    return RecordOf(leaf);
}

template <typename T> T& CVarValue(const std::string& name)
{
    return *static_cast<T*>(RecordNamed(name)->value);
}

std::string CVarHelp(const std::string& name)
{
    return RecordNamed(name)->help;
}

bool IsCommand(const TrieNode* leaf)
{
    if (!leaf || leaf->kind != Leaf || !leaf->data)
        return false;
    return RecordOf(leaf)->TypeName() == TypeNameOf<CommandFunction>(nullptr);
}

// The conversions of bool (reading), GLColor and CommandFunction are
// specialised above; the rest come from the general templates.
template std::string ToText<int>(const void*);
template std::string ToText<float>(const void*);
template std::string ToText<bool>(const void*);
template std::string ToText<std::string>(const void*);
template bool FromText<int>(void*, const std::string&);
template bool FromText<float>(void*, const std::string&);
template bool FromText<std::string>(void*, const std::string&);

#define CVAR_INSTANTIATE(T)                                                          \
    template std::string TypeNameOf<T>(const void*);                                 \
    template CVar* CreateCVar<T>(const std::string&, const T&, const std::string&); \
    template T& RegisterCVar<T>(const std::string&, const T&, const std::string&,   \
                                void (*)(const T&));                                 \
    template T& CVarValue<T>(const std::string&);

CVAR_INSTANTIATE(int)
CVAR_INSTANTIATE(float)
CVAR_INSTANTIATE(bool)
CVAR_INSTANTIATE(std::string)
CVAR_INSTANTIATE(GLColor)
CVAR_INSTANTIATE(CommandFunction)

template int& RegisterCVar<int>(const std::string&, const int&, const int&, const int&,
                                const std::string&, void (*)(const int&));
template float& RegisterCVar<float>(const std::string&, const float&, const float&,
                                    const float&, const std::string&, void (*)(const float&));

} // namespace ConsoleVars
