// The command language: chaining, values the conversion cannot read, toggle,
// increment, aliases, reset and changed, and wait over frames. Each row is a
// typed line and every line the console shows for it, the hidden history
// line included, as "Kind: text".
#include "builtins_fixture.h"

#include "console/CommandQueue.h"

using ConsoleVars::GLColor;
using ConsoleVars::RegisterCVar;

namespace {

// Collects each value the t.level callback receives, in order. Nothing in the shown code clears
// it, so the sequences checked at the end of ToggleAndIncrement and ChangedAndReset count every
// callback the process has made so far.
std::vector<int> levelsSeen;
// Registered below as the t.level callback. The values it sees are already clamped, so assigning 7
// to t.level records 3, not 7.
void SeeLevel(const int& value) { levelsSeen.push_back(value); }

// The test variables, registered once per process after the console's own.
DropConsole& LanguageConsole()
{
    DropConsole& console = TestConsole();
    // Function-local static: the first call registers the variables, and every later call in the
    // same process returns the console without registering the names a second time.
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The expected lines in the tests start from these defaults. t.count at 5 is non-zero, so
        // its first toggle goes to 0, and "changed" reports each variable against these values.
        RegisterCVar<bool>("t.flag", false);
        RegisterCVar<int>("t.count", 5);
        RegisterCVar<float>("t.scale", 1.0f);
        RegisterCVar<std::string>("t.name", "word");
        RegisterCVar<GLColor>("t.colour", GLColor{1, 1, 1, 1});
        // t.level is the one bounded variable, with limits 0 and 3, default 2 and SeeLevel as its
        // callback. The clamping messages and the levelsSeen checks all come from this
        // registration.
        RegisterCVar<int>("t.level", 2, 0, 3, "Level", SeeLevel);
    }
    return console;
}

// Every line a typed line adds, and its result.
struct Typed {
    // Whether Type reported success for the whole line. It is false when any chained part failed,
    // even though the later parts still ran.
    bool ok;
    std::vector<std::string> shown;
};

Typed TypeLine(DropConsole& console, const std::string& line)
{
    // Clearing first makes shown hold only what this line added; without it, the output of earlier
    // rows would appear in every comparison.
    console.lines.clear();
    const bool ok = Type(console, line);
    return Typed{ok, Shown(console)};
}

// A row names only what follows the history line; RunRows builds the full expectation by putting
// "Command: " plus the typed line in front.
struct Row {
    std::string line;
    std::vector<std::string> shown; // after the hidden history line
    bool ok;
};

void RunRows(DropConsole& console, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // Tags every failure in this iteration with the typed line, since the rows share one
        // console and a failure's cause may lie in an earlier row's state.
        SCOPED_TRACE(row.line);
        const Typed typed = TypeLine(console, row.line);
        // The typed line enters the history once as a whole, even when it holds several
        // ';'-separated parts, so exactly one "Command:" line leads the expectation.
        std::vector<std::string> expected{"Command: " + row.line};
        expected.insert(expected.end(), row.shown.begin(), row.shown.end());
        EXPECT_EQ(typed.shown, expected);
        EXPECT_EQ(typed.ok, row.ok);
    }
}

} // namespace

// Each part is trimmed and empty parts between separators are dropped, so "a ; ; b" gives two
// commands. A line with no ';' is returned untouched, which is why "   " stays one blank command
// while ";" and "" give none.
TEST(CommandLanguage, SplitsAtSemicolonsOutsideQuotes)
{
    const struct {
        std::string line;
        std::vector<std::string> commands;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"\"a;b\"", {"\"a;b\""}},
        {"a ; ; b", {"a", "b"}},
        {"echo \"a;b", {"echo \"a;b"}}, // an unclosed quote runs to the end
        {"a;", {"a"}},
        {";", {}},
        {"", {}},
        {"   ", {"   "}}, // no ';': the line as it is, as before
        {"  x = \"1;2\" ;y  ", {"x = \"1;2\"", "y"}},
        {"\"a\";\"b\"", {"\"a\"", "\"b\""}},
    };
    // Compares whole vectors, so both the number of parts and their trimming are checked.
    for (const auto& c : cases)
        EXPECT_EQ(DropConsole::SplitCommands(c.line), c.commands) << c.line;
}

// Each part as if typed alone, the whole line in the history once; an error
// does not stop the rest. A value the conversion cannot read gets an Error
// line after the echo; a readable beginning is still taken.
TEST(CommandLanguage, ChainedCommandsAndUnreadableValues)
{
    DropConsole& console = LanguageConsole();
    // The rows run in order on one console and their values carry over: t.count goes to 6, then 1
    // from "1.5", then 7 from "7 apples", and the alias row below prints 7 because of that. A
    // value that fails to convert leaves the variable as it was, shown by "Log: t.flag = 0" before
    // the Error line, and that row's ok is false.
    RunRows(console, {
        {"t.flag = 1; nosuch ;t.count = 6", {"Log: t.flag = 1", "Error: -console: nosuch: command not found", "Log: t.count = 6"}, false},
        {"echo a ;  echo  b", {"Log: a", "Function: echo a", "Log:  b", "Function: echo  b"}, true},
        {"t.name = \"a;b\"", {"Log: t.name = a;b"}, true},
        {"t.name = \"a\" \"b\"", {"Log: t.name = \"a\""}, true}, // quotes stay unless they enclose all
        {"t.flag = \"0\"", {"Log: t.flag = 0"}, true},
        {"t.flag = banana", {"Log: t.flag = 0", "Error: t.flag: \"banana\" is not a valid bool"}, false},
        {"t.flag = 2", {"Log: t.flag = 0", "Error: t.flag: \"2\" is not a valid bool"}, false},
        {"t.scale = abc", {"Log: t.scale = 1", "Error: t.scale: \"abc\" is not a valid float"}, false},
        {"t.count = 99999999999", {"Log: t.count = 6", "Error: t.count: \"99999999999\" is not a valid int"}, false},
        {"t.count = 1.5", {"Log: t.count = 1"}, true},
        {"t.count = 7 apples", {"Log: t.count = 7"}, true},
        {"t.colour = red", {"Log: t.colour = [ 0,  0,  0,  0 ]"}, true}, // colours keep their rule
        {"echo x = y", {"Log: x = y", "Function: echo x = y"}, true}, // a command's argument, not an assignment
        {";", {"Log:  "}, true},
    });

    // From an alias and from a script, the same.
    Type(console, "alias bad \"t.count = x\"");
    // The failing assignment inside the alias prints its Log and Error lines before the alias's
    // own "Function: bad", and the Error makes the typed line report false.
    RunRows(console, {{"bad", {"Log: t.count = 7", "Error: t.count: \"x\" is not a valid int", "Function: bad"}, false}});
    // One script line holding two parts: the first fails, and the second still sets t.scale to 2.
    WriteFile("bad.script", "t.scale = y; t.scale = 2\n");
    // The script line appears as its own "Command:" line before its parts run. The row expects
    // true from script.run even though one part inside the script failed.
    RunRows(console, {{"script.run bad.script",
                       {"Command: t.scale = y; t.scale = 2", "Log: t.scale = 1",
                        "Error: t.scale: \"y\" is not a valid float", "Log: t.scale = 2",
                        "Function: script.run bad.script"}, true}});
}

// A history file records chained lines without running any part.
TEST(CommandLanguage, HistoryLoadingRunsNothing)
{
    DropConsole& console = LanguageConsole();
    // A history line with three chained parts, one of them an unknown command.
    WriteFile("h", "t.count = 8; echo x; nosuch\n");
    console.lines.clear();
    EXPECT_TRUE(console.HistoryLoad("h"));
    // The lines the load adds are compared exactly, and no Error line appears for "nosuch".
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Command: t.count = 8; echo x; nosuch",
                                                        "Log: t.count = 8", "Function: echo x"}));
    // t.count keeping its default 5 shows that the loaded assignment did not change the variable.
    EXPECT_EQ(ConsoleVars::CVarValue<int>("t.count"), 5);
}

// Bounds clamp and callbacks run as for an assignment; errors change nothing.
TEST(CommandLanguage, ToggleAndIncrement)
{
    DropConsole& console = LanguageConsole();
    // Every toggle error line ends with this text, appended after the message.
    const std::string toggleUsage = " (usage: toggle NAME [V1 V2 ...])";
    const std::string incrementUsage = " (usage: increment NAME STEP [MIN MAX])";
    // The rows share state. toggle t.count turns 5 into 0, then 0 into 1. A list toggle moves to
    // the entry after the current value, or to the first entry when the current value ("word", or
    // 1 for t.scale) is not listed. With MIN 0 and MAX 6: 1+4 gives 5, 5+2 gives 7, which is past
    // MAX and wraps to 0, and 0-1 wraps to 6. Adding 2147483647 to 6 is expected to give
    // 2147483647.
    RunRows(console, {
        {"toggle t.flag", {"Log: t.flag = 1", "Function: toggle t.flag"}, true},
        {"toggle t.flag", {"Log: t.flag = 0", "Function: toggle t.flag"}, true},
        {"toggle t.count", {"Log: t.count = 0", "Function: toggle t.count"}, true}, // 5: non-zero
        {"toggle t.count", {"Log: t.count = 1", "Function: toggle t.count"}, true},
        {"toggle t.name red green blue", {"Log: t.name = red", "Function: toggle t.name red green blue"}, true}, // "word" unmatched
        {"toggle t.name red green blue", {"Log: t.name = green", "Function: toggle t.name red green blue"}, true},
        {"toggle t.name red green blue", {"Log: t.name = blue", "Function: toggle t.name red green blue"}, true},
        {"toggle t.name red green blue", {"Log: t.name = red", "Function: toggle t.name red green blue"}, true},
        {"toggle t.scale 0.5 1.5", {"Log: t.scale = 0.5", "Function: toggle t.scale 0.5 1.5"}, true}, // 1 unmatched
        {"toggle t.scale 0.5 1.5", {"Log: t.scale = 1.5", "Function: toggle t.scale 0.5 1.5"}, true},
        {"toggle t.level", {"Log: t.level = 0", "Function: toggle t.level"}, true},
        {"toggle t.level 0 7", {"Log: t.level is bounded to [0, 3]: 7 clamped to 3", "Log: t.level = 3", "Function: toggle t.level 0 7"}, true},
        {"toggle t.scale", {"Error: toggle: t.scale is a float, not a bool or int" + toggleUsage, "Function: toggle t.scale"}, false},
        {"toggle t.flag 0 banana", {"Error: toggle: \"banana\" is not a valid bool" + toggleUsage, "Function: toggle t.flag 0 banana"}, false},
        {"toggle t.count 1 2.5", {"Error: toggle: \"2.5\" is not a valid int" + toggleUsage, "Function: toggle t.count 1 2.5"}, false},
        {"toggle nosuch", {"Error: toggle: nosuch is not a variable" + toggleUsage, "Function: toggle nosuch"}, false},
        {"toggle echo", {"Error: toggle: echo is not a variable" + toggleUsage, "Function: toggle echo"}, false},
        {"toggle", {"Error: toggle: missing NAME" + toggleUsage, "Function: toggle"}, false},
        {"increment t.scale 0.25", {"Log: t.scale = 1.75", "Function: increment t.scale 0.25"}, true},
        {"increment t.scale -0.1", {"Log: t.scale = 1.65", "Function: increment t.scale -0.1"}, true},
        {"increment t.count 4 0 6", {"Log: t.count = 5", "Function: increment t.count 4 0 6"}, true},
        {"increment t.count 2 0 6", {"Log: t.count = 0", "Function: increment t.count 2 0 6"}, true}, // past MAX: MIN
        {"increment t.count -1 0 6", {"Log: t.count = 6", "Function: increment t.count -1 0 6"}, true}, // below MIN: MAX
        {"increment t.level -1", {"Log: t.level = 2", "Function: increment t.level -1"}, true},
        {"increment t.level 5", {"Log: t.level is bounded to [0, 3]: 7 clamped to 3", "Log: t.level = 3", "Function: increment t.level 5"}, true},
        {"increment t.count 2147483647", {"Log: t.count = 2147483647", "Function: increment t.count 2147483647"}, true},
        {"increment t.flag 1", {"Error: increment: t.flag is a bool, not an int or float" + incrementUsage, "Function: increment t.flag 1"}, false},
        {"increment t.count x", {"Error: increment: \"x\" is not a valid int" + incrementUsage, "Function: increment t.count x"}, false},
        {"increment t.count 0.5", {"Error: increment: \"0.5\" is not a valid int" + incrementUsage, "Function: increment t.count 0.5"}, false},
        {"increment t.scale nan", {"Error: increment: \"nan\" is not a valid float" + incrementUsage, "Function: increment t.scale nan"}, false},
        {"increment t.count", {"Error: increment: missing STEP" + incrementUsage, "Function: increment t.count"}, false},
        {"increment t.count 1 5", {"Error: increment: missing MAX" + incrementUsage, "Function: increment t.count 1 5"}, false},
        {"increment t.count 1 6 0", {"Error: increment: MIN 6 is above MAX 0" + incrementUsage, "Function: increment t.count 1 6 0"}, false},
        {"increment nosuch 1", {"Error: increment: nosuch is not a variable" + incrementUsage, "Function: increment nosuch 1"}, false},
    });
    // Four t.level callbacks in order: toggle 2 to 0; the toggle from 0 to 7, clamped to 3; 3-1=2;
    // and 2+5=7, clamped to 3. Failing rows change no value and add nothing.
    EXPECT_EQ(levelsSeen, (std::vector<int>{0, 3, 2, 3}));
    // The last successful change to t.count was the addition of 2147483647; every later t.count
    // row fails.
    EXPECT_EQ(ConsoleVars::CVarValue<int>("t.count"), 2147483647);
    // A tolerant float comparison, since 1.5+0.25-0.1 need not come out as exactly 1.65f.
    EXPECT_FLOAT_EQ(ConsoleVars::CVarValue<float>("t.scale"), 1.65f);
}

TEST(CommandLanguage, AliasesDefineListRunAndRefuse)
{
    DropConsole& console = LanguageConsole();
    const std::string usage = " (usage: alias [NAME [\"COMMANDS\"]])";
    // Listing sorts by byte value, so "Beta" comes before "alpha". Without quotes, the rest of the
    // line is the body ("t.count = 3"), and inner quotes stay in the stored body. A nested alias's
    // lines come before its own "Function:" line, followed by the caller's. An alias given
    // arguments fails with no "Function:" line. After zeta is removed, alpha still runs its first
    // part and then reports zeta as not found.
    RunRows(console, {
        {"alias", {"Log: No alias is defined.", "Function: alias"}, true},
        {"alias zeta \"echo z\"", {"Function: alias zeta \"echo z\""}, true},
        {"alias alpha \"echo a; zeta\"", {"Function: alias alpha \"echo a; zeta\""}, true},
        {"alias Beta t.count = 3", {"Function: alias Beta t.count = 3"}, true},
        {"alias quoted echo \"a;b\"", {"Function: alias quoted echo \"a;b\""}, true},
        {"alias", {"Log: Beta = \"t.count = 3\"", "Log: alpha = \"echo a; zeta\"", "Log: quoted = \"echo \"a;b\"\"",
                   "Log: zeta = \"echo z\"", "Function: alias"}, true},
        {"alias alpha", {"Log: alpha = \"echo a; zeta\"", "Function: alias alpha"}, true},
        {"alpha; Beta", {"Log: a", "Function: echo a", "Log: z", "Function: echo z", "Function: zeta",
                         "Function: alpha", "Log: t.count = 3", "Function: Beta"}, true},
        {"quoted", {"Log: \"a;b\"", "Function: echo \"a;b\"", "Function: quoted"}, true},
        {"alpha x", {"Error: alias alpha: takes no arguments"}, false},
        {"alias echo \"x\"", {"Error: alias: echo is a variable or command", "Function: alias echo \"x\""}, false},
        {"alias t.count x", {"Error: alias: t.count is a variable or command", "Function: alias t.count x"}, false},
        {"alias a=b x", {"Error: alias: a=b is not a valid alias name" + usage, "Function: alias a=b x"}, false},
        {"alias nosuch", {"Error: alias: nosuch is not an alias" + usage, "Function: alias nosuch"}, false},
        {"find lph", {"Log: alpha", "Function: find lph"}, true},
        {"unalias zeta", {"Function: unalias zeta"}, true},
        {"unalias zeta", {"Error: unalias: zeta is not an alias (usage: unalias NAME)", "Function: unalias zeta"}, false},
        {"unalias", {"Error: unalias: missing NAME (usage: unalias NAME)", "Function: unalias"}, false},
        {"zeta", {"Error: -console: zeta: command not found"}, false},
        {"alpha", {"Log: a", "Function: echo a", "Error: -console: zeta: command not found", "Function: alpha"}, false},
        {"alias alpha \"echo again\"", {"Function: alias alpha \"echo again\""}, true}, // redefined
        {"alpha", {"Log: again", "Function: echo again", "Function: alpha"}, true},
    });

    // Tab completion offers aliases with the commands.
    console.lineLeft = "alp";
    // "alp" matches only the alias alpha, so completion fills in the whole name.
    console.TabComplete();
    EXPECT_EQ(console.lineLeft, "alpha");
    console.lines.clear();
    console.lineLeft = "al";
    // "al" matches both the command alias and the alias alpha, so the line stays as it is and the
    // console lists the candidates instead.
    console.TabComplete();
    EXPECT_EQ(console.lineLeft, "al");
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines.front().kind, Function);
    // The Function line's first 16 characters hold both candidates, "alias" then "alpha", each
    // padded to eight characters.
    EXPECT_EQ(console.lines.front().text.substr(0, 16), "alias   alpha   ");
    // Leaves the input line empty again.
    console.lineLeft.clear();
}

// A recursion stops at depth 32 and runs nothing more of the typed line, or
// of the script line; the next script line runs.
TEST(CommandLanguage, AliasRecursionStopsAtDepth32)
{
    DropConsole& console = LanguageConsole();
    // The alias calls itself as its last part, so each expansion echoes once and nests one level
    // deeper.
    Type(console, "alias loop \"echo in; loop\"");
    const Typed typed = TypeLine(console, "loop; echo after");
    EXPECT_FALSE(typed.ok);
    std::vector<std::string> expected{"Command: loop; echo after"};
    // Exactly 32 expansions run their echo before the next one is refused; "echo after" never
    // runs, so the list ends with the Error line.
    for (int i = 0; i < 32; ++i) {
        expected.push_back("Log: in");
        expected.push_back("Function: echo in");
    }
    expected.push_back("Error: alias loop: recursion deeper than 32");
    EXPECT_EQ(typed.shown, expected);

    Type(console, "alias ping pong");
    Type(console, "alias pong ping");
    // Two aliases naming each other produce no output at all before the depth error.
    EXPECT_EQ(TypeLine(console, "ping").shown,
              (std::vector<std::string>{"Command: ping", "Error: alias ping: recursion deeper than 32"}));

    WriteFile("loop.script", "ping; echo same line\necho next line\n");
    // The first script line stops at the error, its "echo same line" part included. The script
    // then goes on to its second line, and script.run still reports its own Function line.
    EXPECT_EQ(TypeLine(console, "script.run loop.script").shown,
              (std::vector<std::string>{"Command: script.run loop.script", "Command: ping; echo same line",
                                        "Error: alias ping: recursion deeper than 32", "Command: echo next line",
                                        "Log: next line", "Function: echo next line",
                                        "Function: script.run loop.script"}));

    // Calls that fan out stop at a budget, not after 2^21 commands.
    Type(console, "alias f0 \"t.count = 1\"");
    // Each f_i runs f_{i-1} twice, so f20 would reach f0 2^20 times; counting the alias calls
    // themselves, that is about 2^21 commands.
    for (int i = 1; i <= 20; ++i)
        Type(console, "alias f" + std::to_string(i) + " \"f" + std::to_string(i - 1) + ";f" + std::to_string(i - 1) + "\"");
    const Typed fanned = TypeLine(console, "f20");
    EXPECT_FALSE(fanned.ok);
    const std::string& last = fanned.shown.back();
    // The error names whichever f alias was expanding when the budget ran out, so only the prefix
    // is compared.
    EXPECT_EQ(last.substr(0, 14), "Error: alias f") << last;
    EXPECT_NE(last.find(": more than 10000 commands from aliases in one line"), std::string::npos) << last;
    // The limit of 10000 commands must stop the line while its output is still under 12000 lines,
    // far short of a full expansion.
    EXPECT_LT(fanned.shown.size(), 12000u);
}

TEST(CommandLanguage, ChangedAndReset)
{
    DropConsole& console = LanguageConsole();
    // t.scale = 1 equals its default, so "changed" leaves it out. t.level = 7 is clamped to 3 and
    // reported against its default of 2. reset prints the variable the way an assignment does.
    RunRows(console, {
        {"changed", {"Log: No variable differs from its default.", "Function: changed"}, true},
        {"t.count = 9; t.name = other; t.scale = 1; t.level = 7", {"Log: t.count = 9", "Log: t.name = other", "Log: t.scale = 1",
            "Log: t.level is bounded to [0, 3]: 7 clamped to 3", "Log: t.level = 3"}, true},
        {"changed", {"Log: t.count = 9 (default 5)", "Log: t.name = other (default word)", "Log: t.level = 3 (default 2)", "Function: changed"}, true},
        {"reset t.count; reset t.level", {"Log: t.count = 5", "Function: reset t.count", "Log: t.level = 2", "Function: reset t.level"}, true},
        {"changed", {"Log: t.name = other (default word)", "Function: changed"}, true},
        {"reset", {"Error: reset: missing NAME (usage: reset NAME)", "Function: reset"}, false},
        {"reset echo", {"Error: reset: echo is not a variable (usage: reset NAME)", "Function: reset echo"}, false},
        {"changed x", {"Error: changed: too many arguments (usage: changed)", "Function: changed x"}, false},
    });
    // The assignment of 7 (clamped to 3) and the reset to 2 each run the callback; the failing
    // rows run none.
    EXPECT_EQ(levelsSeen, (std::vector<int>{3, 2})); // reset calls back like an assignment
}

// wait holds the rest of the line, of the alias and of the script; each
// RenderConsole is a frame. Script lines enter the history when they run.
TEST(CommandLanguage, WaitOverFrames)
{
    DropConsole& console = LanguageConsole();
    // Line one holds "echo two" behind "wait 2"; line three is a wait with no count.
    WriteFile("frames.script", "echo one; wait 2; echo two\necho three\nwait\necho four\n");
    const Typed typed = TypeLine(console, "script.run frames.script");
    // script.run reports its Function line at once, while the held part and the later script lines
    // have not run yet.
    EXPECT_EQ(typed.shown, (std::vector<std::string>{"Command: script.run frames.script",
        "Command: echo one; wait 2; echo two", "Log: one", "Function: echo one", "Function: wait 2",
        "Function: script.run frames.script"}));

    // Frame 1 shows nothing, so "wait 2" lets one full frame pass. Frame 2 runs "echo two", the
    // next script line and the bare "wait". Frame 3 runs "echo four". Frame 4 is empty because the
    // script has ended.
    const std::vector<std::vector<std::string>> frames = {
        {},
        {"Log: two", "Function: echo two", "Command: echo three", "Log: three", "Function: echo three",
         "Command: wait", "Function: wait"},
        {"Command: echo four", "Log: four", "Function: echo four"},
        {},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        console.lines.clear();
        // Each RenderConsole call counts as one frame for the waiting commands.
        console.RenderConsole();
        EXPECT_EQ(Shown(console), frames[i]) << "frame " << i + 1;
    }

    // An alias's wait holds the rest of the typed line too.
    Type(console, "alias later \"wait; echo later\"");
    // Only the alias's wait runs now; its "echo later", its Function line and the typed "echo now"
    // are all held.
    EXPECT_EQ(TypeLine(console, "later; echo now").shown,
              (std::vector<std::string>{"Command: later; echo now", "Function: wait"}));
    console.lines.clear();
    // AdvanceFrame releases the held commands without drawing. "Function: later" comes after the
    // alias's remaining part, and "echo now" runs only once the alias has finished.
    console.AdvanceFrame();
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Log: later", "Function: echo later", "Function: later",
                                                        "Log: now", "Function: echo now"}));
    // Nothing is left queued once the held parts have run.
    EXPECT_FALSE(CommandsWaiting(console));

    // wait 0 holds nothing. A count above 1000 is rejected and the line reports false, while the
    // rest of the line runs at once.
    RunRows(console, {
        {"wait 0; echo now", {"Function: wait 0", "Log: now", "Function: echo now"}, true},
        {"wait 1001; echo no", {"Error: wait: \"1001\" is not a number of frames from 0 to 1000 (usage: wait [N])",
                                "Function: wait 1001", "Log: no", "Function: echo no"}, false},
    });
}

// Kept across runs: saved as the lines that define them and read back as
// they were, quotes inside included; no file while there is none to keep.
TEST(CommandLanguage, AliasFileRoundTrip)
{
    DropConsole& console = LanguageConsole();
    // With no aliases defined, saving succeeds and writes no file.
    EXPECT_TRUE(console.AliasesSave("aliases"));
    EXPECT_FALSE(FileExists("aliases"));
    Type(console, "alias go \"t.flag = 1; echo go\"");
    Type(console, "alias quoted echo \"a;b\"");
    Type(console, "alias empty \"\"");
    EXPECT_TRUE(console.AliasesSave("aliases"));
    // One line per alias, sorted by name, each body inside a pair of quotes with any inner quotes
    // left as they are; an empty body is saved as "".
    EXPECT_EQ(ReadFile("aliases"), "alias empty \"\"\nalias go \"t.flag = 1; echo go\"\nalias quoted \"echo \"a;b\"\"\n");

    // A copy to compare against after reloading.
    const std::map<std::string, std::string> before = console.aliases;
    console.aliases.clear();
    // Appends a line that defines nothing and one naming an existing command. The load still
    // returns true and neither line changes the map, which must equal the saved one.
    WriteFile("aliases", ReadFile("aliases") + "junk line\nalias echo \"taken\"\n");
    EXPECT_TRUE(console.AliasesLoad("aliases"));
    EXPECT_EQ(console.aliases, before);
}
