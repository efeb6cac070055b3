// Variables of every type that the fuzz targets load into.
#pragma once

#include "cvars/CVar.h"

// Accepts any arguments and succeeds; the text fuzzer checks that "cmd" still points here after
// every SetFromText.
inline bool FuzzCommand(std::vector<std::string>*) { return true; }

inline void RegisterFuzzVars()
{
    using namespace ConsoleVars;
    // Later calls return at once, so each variable is registered only once however often this is
    // called.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterCVar<int>("i", 5);
    RegisterCVar<float>("f", 0.75f);
    RegisterCVar<bool>("b", true);
    RegisterCVar<std::string>("s", "word");
    RegisterCVar<GLColor>("c", GLColor{ 1.0f, 0.5f, 0.25f, 1.0f });
    RegisterCVar<CommandFunction>("cmd", &FuzzCommand);
    RegisterCVar<int>("console.history.MaxHistory", 100);
}
