// Typed console variables.
//   TypeNameOf, ToText, FromText   the text form of int, float, bool,
//                                  string, GLColor and CommandFunction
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
template <typename T> void FromText(void* value, const std::string& text)
{
    std::istringstream in(text);
    T read;
    if (in >> read)
        *static_cast<T*>(value) = read;
}

template <> void FromText<bool>(void* value, const std::string& text)
{
    std::istringstream in(text);
    int read;
    if ((in >> read) && (read == 0 || read == 1))
        *static_cast<bool*>(value) = read == 1;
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
template <> void FromText<GLColor>(void* value, const std::string& text)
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
}

template <> std::string ToText<CommandFunction>(const void*)
{
    return std::string();
}

template <> void FromText<CommandFunction>(void*, const std::string&) {}

template <typename T>
CVar* CreateCVar(const std::string& name, const T& value, const std::string& help)
{
    if (GetTrie().Exists(name))
        throw CVarNameTaken;

    CVar* const record = new CVar;
    record->name = name;
    record->value = new T(value);
    record->help = help;
    record->typeName = &TypeNameOf<T>;
    record->toText = &ToText<T>;
    record->fromText = &FromText<T>;
    return record;
}

template <typename T>
T& RegisterCVar(const std::string& name, const T& value, const std::string& help)
{
    Trie& trie = GetTrie();
    if (trie.Exists(name))
        throw CVarNameTaken;
    if (name == "true" || name == "false" || name == "not")
        throw CVarNameReserved;

    CVar* const record = CreateCVar<T>(name, value, help);
    trie.Insert(name, record);
    return *static_cast<T*>(record->value);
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
template void FromText<int>(void*, const std::string&);
template void FromText<float>(void*, const std::string&);
template void FromText<std::string>(void*, const std::string&);

#define CVAR_INSTANTIATE(T)                                                          \
    template std::string TypeNameOf<T>(const void*);                                 \
    template CVar* CreateCVar<T>(const std::string&, const T&, const std::string&); \
    template T& RegisterCVar<T>(const std::string&, const T&, const std::string&);  \
    template T& CVarValue<T>(const std::string&);

CVAR_INSTANTIATE(int)
CVAR_INSTANTIATE(float)
CVAR_INSTANTIATE(bool)
CVAR_INSTANTIATE(std::string)
CVAR_INSTANTIATE(GLColor)
CVAR_INSTANTIATE(CommandFunction)

} // namespace ConsoleVars
