// Shared by the built-in command and console file tests: the process's one
// console (window first, so Init reads a 1024 x 768 viewport), typing a line,
// reading what the console shows, and small file helpers.
#pragma once

#include "tests/common/TestFiles.h"

#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Constructed on first use and never destroyed: its destructor would save the
// history and settings into the test directory at exit. Files a test wants
// loaded at start-up must exist before the first call.
inline DropConsole& TestConsole()
{
    static DropConsole* const console = [] {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        DropConsole* const made = new DropConsole();
        made->CheckInit();
        return made;
    }();
    return *console;
}

// A line typed and entered.
inline bool Type(DropConsole& console, const std::string& line)
{
    console.lineLeft = line;
    console.lineRight.clear();
    const bool ok = console.ExecuteCommandLine(true);
    console.lineLeft.clear();
    return ok;
}

// Every buffered line, oldest first, as "Kind: text".
inline std::vector<std::string> Shown(const DropConsole& console)
{
    static const char* const kinds[] = {"Log", "Command", "Function", "Error", "Help"};
    std::vector<std::string> shown;
    for (auto line = console.lines.rbegin(); line != console.lines.rend(); ++line)
        shown.push_back(std::string(kinds[line->kind]) + ": " + line->text);
    return shown;
}
