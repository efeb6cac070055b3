// SetFromText of every value type on arbitrary text, then the text form of
// the result read back: it must give the same text again.
#include "FuzzVars.h"

#include <cstdio>
#include <cstdlib>

// A float at six digits may round to a neighbour, and a colour component
// outside 0..255 may lose one in the float; everything else reads its own
// text back exactly.
static bool ReadsBackExactly(const std::string& name, const std::string& text)
{
    if (name == "f")
        return false;
    if (name != "c")
        return true;
    int v[4];
    if (sscanf(text.c_str(), "[ %d, %d, %d, %d ]", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    for (const int component : v)
        if (component < 0 || component > 255)
            return false;
    return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterFuzzVars();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace ConsoleVars;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* name : { "i", "f", "b", "s", "c", "cmd" }) {
        CVar* const record = RecordOf(GetTrie().Find(name));
        record->SetFromText(text);
        const std::string once = record->ValueText();
        record->SetFromText(once);
        const std::string twice = record->ValueText();
        if (once != twice && ReadsBackExactly(name, once))
            abort();
    }
    if (CVarValue<CommandFunction>("cmd") != &FuzzCommand)
        abort();
    return 0;
}
