// A command that throws: the console reports it as an Error line wherever it
// ran the command (typed, a script, the initial script, a key handler, the
// SDL adapter, a bound key, after a wait), the commands after it run on, and
// the console is left working: no file left busy, no recording or replay left
// switched, typed lines still echoed and kept in the history.
#include "tests/console/builtins_fixture.h"

#include "console/CommandQueue.h"
#include "console/SDLInput.h"
#include "tests/common/TestEvents.h"

#include <algorithm>
#include <new>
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

// Memory refused after the command's own check passed.
bool Starve(std::vector<std::string>*)
{
    throw std::bad_alloc();
}

const char* const kBoomLine = "Error: Error: that command failed: boom.";

bool Count(std::vector<std::string>*)
{
    ++counted;
    return true;
}

void RegisterCommands()
{
    static const bool registered = (RegisterCVar<CommandFunction>("boom", Boom),
                                    RegisterCVar<CommandFunction>("count", Count),
                                    RegisterCVar<CommandFunction>("starve", Starve), true);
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

size_t Times(const DropConsole& console, const std::string& shown)
{
    const std::vector<std::string> all = Shown(console);
    return (size_t)std::count(all.begin(), all.end(), shown);
}

} // namespace

// Each way a script runs a command: the throw is the script's Error line, and
// its lines after it run on.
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
        console.lines.clear();
        EXPECT_NO_THROW(Type(console, c.run)) << c.what;
        EXPECT_GE(counted, 2) << c.what; // script.run with a file also replays
        EXPECT_GE(Times(console, kBoomLine), 1u) << c.what;
        ExpectIdle(console, c.what);
    }
    // Files still load and save.
    EXPECT_TRUE(Type(console, "script.save after.script"));
    EXPECT_EQ(ReadFile("after.script"), "count\nboom\ncount\n");
    EXPECT_TRUE(console.HistorySave("after.history"));
    EXPECT_NE(ReadFile("after.history").find("script.run"), std::string::npos);
}

// Recording stays as it was around a replay with a throw in it.
TEST(Exceptions, ThrowInAReplayWhileRecording)
{
    DropConsole& console = BoomConsole();
    boomThrows = false;
    Type(console, "script.record.start");
    Type(console, "boom");
    boomThrows = true;
    EXPECT_NO_THROW(Type(console, "script.run"));
    EXPECT_TRUE(console.bIsRecording);
    boomThrows = false;
    counted = 0;
    Type(console, "count");
    Type(console, "script.run"); // replays again: the replay of the throw ended
    EXPECT_EQ(counted, 2);
    EXPECT_TRUE(console.bIsRecording);
}

// The initial script runs inside Init: a throw there is its Error line, the
// script goes on, and Init ends.
TEST(Exceptions, ThrowInTheInitialScript)
{
    RegisterCommands();
    WriteFile("initial.script", "count\nboom\ncount\n");
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    DropConsole* const console = new DropConsole(); // lives until the process ends
    EXPECT_NO_THROW(console->CheckInit());
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(Times(*console, kBoomLine), 1u);
    EXPECT_TRUE(console->bInitialised);
    ExpectIdle(*console, "after Init");
    boomThrows = false;
    EXPECT_TRUE(Type(*console, "script.load initial.script"));
    EXPECT_EQ(counted, 4);
}

// Commands resumed by AdvanceFrame after a wait: typed, from a script and
// from a bound key. Each throw is one Error line (the key's too, though its
// echoes stay quiet), and what follows it still runs.
TEST(Exceptions, ThrowAfterAWait)
{
    const struct {
        const char* what;
        const char* line;
    } cases[] = {
        {"typed", "count; wait; boom; count"},
        {"script", "script.load wait.script"},
        {"bound key", "bind f9 \"count; wait; boom; count\""},
    };
    DropConsole& console = BoomConsole();
    WriteFile("wait.script", "count\nwait\nboom\ncount\n");
    for (const auto& c : cases) {
        counted = 0;
        Type(console, c.line);
        console.bIsOpen = false;
        if (std::string(c.what) == "bound key") {
            EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_F9))) << c.what;
            ConsoleHandleSDLEvent(console, KeyUp(SDLK_F9));
        }
        console.lines.clear();
        EXPECT_EQ(counted, 1) << c.what;
        EXPECT_NO_THROW(console.AdvanceFrame()) << c.what;
        EXPECT_NO_THROW(console.AdvanceFrame()) << c.what;
        EXPECT_EQ(counted, 2) << c.what;
        EXPECT_EQ(Times(console, kBoomLine), 1u) << c.what;
        EXPECT_FALSE(CommandsWaiting(console)) << c.what;
        ExpectIdle(console, c.what);
    }
}

// Enter on a throwing line, typed through the key entry point and through the
// SDL adapter: the Error line, and the next keys still act, with their own
// modifiers.
TEST(Exceptions, ThrowInAKeyHandler)
{
    DropConsole& console = BoomConsole();
    static int programModifiers = 0;
    int (*const programSource)() = [] { return programModifiers; };
    console.getModifiers = programSource;
    console.bIsOpen = true;

    console.lines.clear();
    console.lineLeft = "boom";
    console.lineRight.clear();
    EXPECT_NO_THROW(console.KeyboardFunc(13, 0));
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Command: boom", kBoomLine}));
    console.lineLeft = "ab";
    console.KeyboardFunc(1, ConsoleMod::Ctrl);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "|ab");

    console.lineLeft = "boom";
    console.lineRight.clear();
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_RETURN, 13)));
    console.lineLeft = "ab";
    console.lineRight.clear();
    programModifiers = ConsoleMod::Alt; // would swallow the key if it were asked
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_a, 'a', KMOD_LCTRL)));
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "|ab");
    ExpectIdle(console, "after the keys");
}

// What each kind of exception prints, and the line goes on after it.
TEST(Exceptions, ErrorLineOfEachKind)
{
    const struct {
        const char* line;
        std::vector<std::string> shown;
    } cases[] = {
        {"boom; count", {"Command: boom; count", kBoomLine, "Function: count"}},
        {"starve; count",
         {"Command: starve; count", "Error: Error: not enough memory for that command.",
          "Function: count"}},
    };
    DropConsole& console = BoomConsole();
    for (const auto& c : cases) {
        counted = 0;
        console.lines.clear();
        EXPECT_FALSE(Type(console, c.line)) << c.line;
        EXPECT_EQ(Shown(console), c.shown) << c.line;
        EXPECT_EQ(counted, 1) << c.line;
    }
}

// A bound key whose command throws, pressed through the SDL adapter: its
// Error line, the next typed line is echoed and enters the history as
// before, and the key's own commands stay quiet.
TEST(Exceptions, ThrowInABoundKey)
{
    DropConsole& console = BoomConsole();
    Type(console, "bind f9 \"count; boom\"");
    console.bIsOpen = false;
    console.lines.clear();
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_F9)));
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyUp(SDLK_F9)));
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(Shown(console), (std::vector<std::string>{kBoomLine}));

    console.lines.clear();
    Type(console, "count");
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Command: count", "Function: count"}));
    boomThrows = false;
    console.lines.clear();
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_F9)));
    EXPECT_EQ(counted, 3);
    EXPECT_TRUE(Shown(console).empty());
    ExpectIdle(console, "after the key");
}
