// exit and quit end the process with status 0 through the normal exit path:
// the console's destructor then writes the history and the settings, unless
// the command came from a file being read.
//
// Each case runs in a child process whose console has static storage (so it is
// destroyed at exit) and whose working directory is a directory of its own:
// the child's exit also removes the test's working directory.
#include "tests/console/builtins_fixture.h"

#include <cstdlib>
#include <unistd.h>

namespace {

void TypeThenFallThrough(const std::string& dir, const std::vector<std::string>& typed)
{
    if (chdir(dir.c_str()) != 0)
        _exit(2);
    static DropConsole console; // destroyed at exit, which saves the files
    if (!OpenTestWindow(1024, 768))
        _exit(3);
    console.CheckInit();
    for (const std::string& line : typed)
        Type(console, line);
    _exit(4); // no line ended the process
}

struct ExitCase {
    const char* name;
    std::vector<std::string> typed;
    bool saved; // history and settings written
};

} // namespace

TEST(ExitDeathTest, ExitAndQuitSaveUnlessFromAScript)
{
    // The children's exits remove the working directory this process was given.
    ASSERT_EQ(chdir("/tmp"), 0);
    const ExitCase cases[] = {
        {"exit typed", {"console.LineSpacing = 3", "exit"}, true},
        {"quit typed", {"console.LineSpacing = 3", "quit"}, true},
        {"exit on a script line", {"console.LineSpacing = 3", "script.load quit.script"}, false},
    };
    for (const ExitCase& c : cases) {
        char dirTemplate[] = "/tmp/terrainview-exit-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        const std::string dir = dirTemplate;
        WriteFile(dir + "/quit.script", "console.LineSpacing = 4\nexit\nconsole.LineSpacing = 5\n");

        EXPECT_EXIT(TypeThenFallThrough(dir, c.typed), testing::ExitedWithCode(0), "") << c.name;
        if (c.saved) {
            EXPECT_EQ(ReadFile(dir + "/.cvar_history"), "console.LineSpacing = 3\n" + c.typed[1] + "\n")
                << c.name;
            EXPECT_NE(ReadFile(dir + "/.console_settings")
                          .find("    <console.LineSpacing>  3    </console.LineSpacing>\n"),
                      std::string::npos)
                << c.name;
        } else {
            EXPECT_FALSE(FileExists(dir + "/.cvar_history")) << c.name;
            EXPECT_FALSE(FileExists(dir + "/.console_settings")) << c.name;
        }
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
}
