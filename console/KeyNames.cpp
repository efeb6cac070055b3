// The names of the bindable keys. Printable keys are named by their character
// (letters in lower case); two punctuation keys also have a word, because the
// character itself means something else on a command line: ';' chains
// commands and '"' quotes, so files and listings use the word.
#include "console/Bindings.h"

#include <cctype>

namespace {

struct NamedKey {
    const char* name;
    int key;
};

const NamedKey kNamedKeys[] = {
    {"backspace", BindKey::Backspace}, {"tab", BindKey::Tab}, {"enter", BindKey::Enter},
    {"escape", BindKey::Escape}, {"space", BindKey::Space}, {"grave", BindKey::Grave},
    {"delete", BindKey::Delete}, {"up", BindKey::Up}, {"down", BindKey::Down},
    {"left", BindKey::Left}, {"right", BindKey::Right}, {"home", BindKey::Home},
    {"end", BindKey::End}, {"pageup", BindKey::PageUp}, {"pagedown", BindKey::PageDown},
    {"insert", BindKey::Insert}, {"shift", BindKey::Shift}, {"ctrl", BindKey::Ctrl},
    {"alt", BindKey::Alt}, {"mouse1", BindKey::Mouse1}, {"mouse2", BindKey::Mouse2},
    {"mouse3", BindKey::Mouse3}, {"mwheelup", BindKey::MWheelUp},
    {"mwheeldown", BindKey::MWheelDown}, {"semicolon", ';'}, {"doublequote", '"'},
};

// A key named by its own character: a letter, a digit or punctuation (the
// back-quote is "grave").
bool IsCharacterKey(int c)
{
    return c > ' ' && c < 127 && c != '`' && !(c >= 'A' && c <= 'Z');
}

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    return lower;
}

// "f1".."f12" and "kp0".."kp9": the number after the prefix, or -1.
int NumberAfter(const std::string& name, const char* prefix, int first, int last)
{
    const std::string p = prefix;
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0)
        return -1;
    const std::string digits = name.substr(p.size());
    if (digits.size() > 2 || (digits[0] == '0' && digits.size() > 1))
        return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n >= first && n <= last ? n : -1;
}

} // namespace

int BindKeyFromName(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower == "`")
        return BindKey::Grave; // named, so that it can be refused by name
    if (lower.size() == 1 && IsCharacterKey((unsigned char)lower[0]))
        return (unsigned char)lower[0];
    for (const NamedKey& k : kNamedKeys)
        if (lower == k.name)
            return k.key;
    const int f = NumberAfter(lower, "f", 1, 12);
    if (f >= 0)
        return BindKey::F1 + f - 1;
    const int kp = NumberAfter(lower, "kp", 0, 9);
    if (kp >= 0)
        return BindKey::Kp0 + kp;
    return BindKey::NoKey;
}

std::string BindKeyName(int key)
{
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key)
            return k.name;
    if (IsCharacterKey(key))
        return std::string(1, (char)key);
    if (key >= BindKey::F1 && key < BindKey::F1 + 12)
        return "f" + std::to_string(key - BindKey::F1 + 1);
    if (key >= BindKey::Kp0 && key < BindKey::Kp0 + 10)
        return "kp" + std::to_string(key - BindKey::Kp0);
    return "";
}
