// A command that throws: the exception reaches the caller (a script, a key
// handler, the SDL adapter, a bound key), and the console is left working:
// no file left busy, no recording or replay left switched, typed lines still
// echoed and kept in the history.
#include "tests/console/builtins_fixture.h"

#include "console/SDLInput.h"
#include "tests/common/TestEvents.h"

#include <stdexcept>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

namespace {

bool boomThrows = true; // "boom" throws while set
int counted = 0;        // runs of "count"

bool Boom(std::vector<std::string>*)
{
    if (boomThrows)
        throw std::runtime_error("boom");
    return true;
}

bool Count(std::vector<std::string>*)
{
    ++counted;
    return true;
}

void RegisterCommands()
{
    static const bool registered = (RegisterCVar<CommandFunction>("boom", Boom),
                                    RegisterCVar<CommandFunction>("count", Count), true);
    (void)registered;
}

DropConsole& BoomConsole()
{
    RegisterCommands();
    DropConsole& console = TestConsole();
    boomThrows = true;
    counted = 0;
    return console;
}

// The console's flags as they are between commands.
void ExpectIdle(const DropConsole& console, const char* what)
{
    EXPECT_FALSE(console.bFileBusy) << what;
    EXPECT_FALSE(console.bInitRunning) << what;
    EXPECT_FALSE(console.bIsRecording) << what;
}

} // namespace

// Each way a script runs a command: the throw ends the script, and the same
// script runs whole once "boom" no longer throws.
TEST(Exceptions, ThrowInAScript)
{
    const struct {
        const char* what;
        const char* run;
    } cases[] = {
        {"script.load", "script.load boom.script"},
        {"script.run with a file", "script.run boom.script"},
        {"replay of the recorded script", "script.run"},
    };
    DropConsole& console = BoomConsole();
    WriteFile("boom.script", "count\nboom\ncount\n");
    Type(console, "script.record.start");
    boomThrows = false;
    Type(console, "count");
    Type(console, "boom");
    Type(console, "count");
    Type(console, "script.record.stop");
    for (const auto& c : cases) {
        boomThrows = true;
        counted = 0;
        EXPECT_THROW(Type(console, c.run), std::runtime_error) << c.what;
        EXPECT_EQ(counted, 1) << c.what;
        ExpectIdle(console, c.what);

        boomThrows = false;
        counted = 0;
        EXPECT_TRUE(Type(console, c.run)) << c.what;
        EXPECT_GE(counted, 2) << c.what; // script.run with a file also replays
    }
    // Files still load and save.
    EXPECT_TRUE(Type(console, "script.save after.script"));
    EXPECT_EQ(ReadFile("after.script"), "count\nboom\ncount\n");
    EXPECT_TRUE(console.HistorySave("after.history"));
    EXPECT_NE(ReadFile("after.history").find("script.run"), std::string::npos);
}

// Recording stays as it was around a replay that throws.
TEST(Exceptions, ThrowInAReplayWhileRecording)
{
    DropConsole& console = BoomConsole();
    boomThrows = false;
    Type(console, "script.record.start");
    Type(console, "boom");
    boomThrows = true;
    EXPECT_THROW(Type(console, "script.run"), std::runtime_error);
    EXPECT_TRUE(console.bIsRecording);
    boomThrows = false;
    counted = 0;
    Type(console, "count");
    Type(console, "script.run"); // replays again: the replay of the throw ended
    EXPECT_EQ(counted, 2);
    EXPECT_TRUE(console.bIsRecording);
}

// The initial script runs inside Init: a throw there leaves Init able to end.
TEST(Exceptions, ThrowInTheInitialScript)
{
    RegisterCommands();
    WriteFile("initial.script", "count\nboom\ncount\n");
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    DropConsole* const console = new DropConsole(); // lives until the process ends
    EXPECT_THROW(console->CheckInit(), std::runtime_error);
    EXPECT_EQ(counted, 1);
    ExpectIdle(*console, "after Init");
    boomThrows = false;
    EXPECT_TRUE(Type(*console, "script.load initial.script"));
    EXPECT_EQ(counted, 3);
}

// Enter on a throwing line, typed through the key entry point and through the
// SDL adapter: the next keys still act, with their own modifiers.
TEST(Exceptions, ThrowInAKeyHandler)
{
    DropConsole& console = BoomConsole();
    static int programModifiers = 0;
    int (*const programSource)() = [] { return programModifiers; };
    console.getModifiers = programSource;
    console.bIsOpen = true;

    console.lineLeft = "boom";
    console.lineRight.clear();
    EXPECT_THROW(console.KeyboardFunc(13, 0), std::runtime_error);
    console.lineLeft = "ab";
    console.KeyboardFunc(1, ConsoleMod::Ctrl);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "|ab");

    console.lineLeft = "boom";
    console.lineRight.clear();
    EXPECT_THROW(ConsoleHandleSDLEvent(console, KeyDown(SDLK_RETURN, 13)), std::runtime_error);
    console.lineLeft = "ab";
    console.lineRight.clear();
    programModifiers = ConsoleMod::Alt; // would swallow the key if it were asked
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_a, 'a', KMOD_LCTRL)));
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "|ab");
    ExpectIdle(console, "after the keys");
}

// A bound key whose command throws, pressed through the SDL adapter: the next
// typed line is echoed and enters the history as before, and the key's own
// commands stay quiet.
TEST(Exceptions, ThrowInABoundKey)
{
    DropConsole& console = BoomConsole();
    Type(console, "bind f9 \"count; boom\"");
    console.bIsOpen = false;
    console.lines.clear();
    EXPECT_THROW(ConsoleHandleSDLEvent(console, KeyDown(SDLK_F9)), std::runtime_error);
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyUp(SDLK_F9)));
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(Shown(console).empty());

    Type(console, "count");
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Command: count", "Function: count"}));
    boomThrows = false;
    console.lines.clear();
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_F9)));
    EXPECT_EQ(counted, 3);
    EXPECT_TRUE(Shown(console).empty());
    ExpectIdle(console, "after the key");
}
