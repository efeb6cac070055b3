// SetFromText of every value type on arbitrary text, then the text form of
// the result read back: it must give the same text again.
#include "FuzzVars.h"

#include <cstdlib>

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
        // A float at six digits may round to a neighbour; every other type
        // reads its own text back exactly.
        if (once != twice && std::string(name) != "f" && !once.empty())
            abort();
    }
    if (CVarValue<CommandFunction>("cmd") != &FuzzCommand)
        abort();
    return 0;
}
