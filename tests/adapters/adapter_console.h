// The process's console for the SDL2 and GLFW adapter tests (each test runs
// in a process of its own), with commands that record what the keys ran.
#pragma once

#include "console/DropConsole.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

inline std::vector<std::string>& RanCommands()
{
    static std::vector<std::string> ran;
    return ran;
}

// Made once, after the test's window and context are open: the console reads
// its viewport from the context. "hit", "+act" and "-act" record themselves.
inline DropConsole& AdapterConsole(bool open)
{
    using ConsoleVars::CommandFunction;
    if (!CurrentConsole) {
        new DropConsole(); // lives until the process ends
        ConsoleVars::RegisterCVar<CommandFunction>("hit", [](std::vector<std::string>*) {
            RanCommands().push_back("hit");
            return true;
        }, "Records a key");
        ConsoleVars::RegisterCVar<CommandFunction>("+act", [](std::vector<std::string>*) {
            RanCommands().push_back("+act");
            return true;
        }, "Begins the held action");
        ConsoleVars::RegisterCVar<CommandFunction>("-act", [](std::vector<std::string>*) {
            RanCommands().push_back("-act");
            return true;
        }, "Ends the held action");
        CurrentConsole->CheckInit();
        EXPECT_TRUE(CurrentConsole->bInitialised);
    }
    DropConsole& console = *CurrentConsole;
    console.ReleaseHeldKeys();
    for (std::string& commands : console.bindings.commands)
        commands.clear();
    console.bIsOpen = open;
    console.bIsAnimating = false;
    console.lines.clear();
    console.lineLeft = "ab";
    console.lineRight.clear();
    console.nScrollPixels = 0;
    RanCommands().clear();
    return console;
}

// Every key the bindings have a name for, but the toggle key.
std::vector<int> NamedBindKeys();

// Binds each named key alone and hands its press and release to the adapter
// through feed(console, key, down), which returns whether the adapter took
// the event, or -1 where the window system has no such key. Each press must
// run the binding once and the release be taken (a wheel notch is a press and
// a release in one event: feed's release answers whether the key is up).
template <typename Feed>
void ExpectEveryNamedKeyRunsItsBinding(DropConsole& (*console)(bool), Feed feed)
{
    for (int key : NamedBindKeys()) {
        DropConsole& c = console(false);
        c.bindings.commands[key] = "hit";
        const std::string name = BindKeyName(key);
        const int down = feed(c, key, true);
        if (down < 0) {
            EXPECT_TRUE(ispunct(key)) << name; // only shifted punctuation may have no key
            continue;
        }
        EXPECT_EQ(down, 1) << name;
        EXPECT_EQ(feed(c, key, false), 1) << name;
        EXPECT_EQ(RanCommands(), std::vector<std::string>{"hit"}) << name;
    }
}

inline std::vector<int> NamedBindKeys()
{
    std::vector<int> keys;
    for (int key = 0; key < BindKey::Count; key++)
        if (key != BindKey::Grave && !BindKeyName(key).empty())
            keys.push_back(key);
    return keys;
}
