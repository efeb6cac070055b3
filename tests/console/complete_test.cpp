// Tab completion: each row is the line before tab, the line after it and the
// listing it printed, written out as the console shows it (127 text columns
// on a 1,024-pixel viewport).
#include "console/DropConsole.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

using ConsoleVars::CommandFunction;
using ConsoleVars::GetTrie;
using ConsoleVars::RegisterCVar;

namespace {

struct Shown {
    std::string text;
    LineKind kind;
    bool operator==(const Shown& o) const { return text == o.text && kind == o.kind; }
};

std::ostream& operator<<(std::ostream& out, const Shown& line)
{
    return out << "{\"" << line.text << "\", " << (line.kind == Function ? "Function" : "Log")
               << "}";
}

bool Nothing(std::vector<std::string>*) { return true; }

DropConsole& CompleteConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    console.bIsOpen = true;
    return console;
}

// Names this file controls, for listings that do not depend on the built-ins.
void RegisterTestNames()
{
    if (GetTrie().Exists("tc.alpha"))
        return;
    RegisterCVar<int>("tc.alpha", 1);
    RegisterCVar<CommandFunction>("tc.beta", Nothing);
    RegisterCVar<int>("tc.group.one", 1);
    RegisterCVar<int>("tc.group.two", 2);
    RegisterCVar<int>("tc.group.sub.x", 3);
    RegisterCVar<CommandFunction>("tc.zeta.q", Nothing);
    RegisterCVar<int>("tc.zeta.r", 4);
    for (int i = 0; i < 8; ++i) // 13 characters each: columns 16 wide, 7 to a row
        RegisterCVar<int>("wrap.entry_0" + std::to_string(i), i);
}

struct CompleteCase {
    std::string left, right;         // before tab
    std::string newLeft, newRight;   // after tab
    std::vector<Shown> listing;      // lines added, oldest first
};

Shown V(const std::string& row) { return Shown{row, Log}; }
Shown C(const std::string& row) { return Shown{row, Function}; }
const Shown blank{" ", Log};

void Check(DropConsole& console, const CompleteCase& c)
{
    SCOPED_TRACE("tab on \"" + c.left + "|" + c.right + "\"");
    console.lines.clear();
    console.lineLeft = c.left;
    console.lineRight = c.right;
    console.KeyboardFunc(9);
    EXPECT_EQ(console.lineLeft, c.newLeft);
    EXPECT_EQ(console.lineRight, c.newRight);
    std::vector<Shown> added;
    for (auto it = console.lines.rbegin(); it != console.lines.rend(); ++it) {
        EXPECT_TRUE(it->display);
        added.push_back(Shown{it->text, it->kind});
    }
    EXPECT_EQ(added, c.listing);
}

} // namespace

TEST(Complete, NamesAndListings)
{
    DropConsole& console = CompleteConsole();
    RegisterTestNames();
    const CompleteCase cases[] = {
        // One candidate: the whole name, text right of the cursor dropped.
        {"console.Blink", "xyz", "console.BlinkRate", "", {}},
        {"  console.Blink  ", "", "console.BlinkRate", "", {}},
        // A whole variable name shows its value, even when longer names begin with it.
        {"console.BlinkRate", "", "console.BlinkRate = 4", "", {}},
        {"console.CVarIndent", "", "console.CVarIndent = 0", "", {}},
        // A whole command name, or no match, changes nothing.
        {"help", "", "help", "", {}},
        {"tc.beta", "x", "tc.beta", "x", {}},
        {"nomatch", "x", "nomatch", "x", {}},
        {"   ", "", "   ", "", {}},
        // Several candidates: the listing, and the line extended to where they part.
        {"console.colors.", "", "console.colors.", "",
         {blank,
          V("console.colors.CommandColor    console.colors.ConsoleColor    console.colors.ErrorColor      console.colors.FunctionColor   "),
          V("console.colors.HelpColor       console.colors.LogColor        ")}},
        {"console.col", "", "console.colors.", "",
         {blank,
          V("console.colors.CommandColor    console.colors.ConsoleColor    console.colors.ErrorColor      console.colors.FunctionColor   "),
          V("console.colors.HelpColor       console.colors.LogColor        ")}},
        {"console.colors.C", "zz", "console.colors.Co", "zz",
         {blank, V("console.colors.CommandColor   console.colors.ConsoleColor   ")}},
        // Deeper names collapse into their group; commands follow as Function rows.
        {"tc.", "", "tc.", "",
         {blank, V("tc.alpha   tc.group   "), C("tc.beta    tc.zeta    ")}},
        {"tc.g", "", "tc.group.", "",
         {blank, V("tc.group.one   tc.group.sub   tc.group.two   ")}},
        // Seven 16-wide columns fit in 127; an eighth would need 128.
        {"wrap.e", "", "wrap.entry_0", "",
         {blank,
          V("wrap.entry_00   wrap.entry_01   wrap.entry_02   wrap.entry_03   wrap.entry_04   wrap.entry_05   wrap.entry_06   "),
          V("wrap.entry_07   ")}},
    };
    EXPECT_EQ(console.TextColumns(), 127);
    for (const CompleteCase& c : cases)
        Check(console, c);
}

// The names a fresh console has: the registry's and console's settings and
// the built-in commands, grouped under their first word.
TEST(Complete, EmptyLineListsEveryNameGrouped)
{
    DropConsole& console = CompleteConsole();
    Check(console, {"", "", "", "",
                    {blank,
                     V("console     script      "),
                     C("alias       bind        bind        changed     condump     echo        exit        find        help        increment   "),
                     C("load        quit        reset       save        toggle      unalias     unbind      wait        ")}});
    // Tab again prints the listing again.
    Check(console, {"", "", "", "",
                    {blank,
                     V("console     script      "),
                     C("alias       bind        bind        changed     condump     echo        exit        find        help        increment   "),
                     C("load        quit        reset       save        toggle      unalias     unbind      wait        ")}});
}

// File names after the commands that take one, from the working directory
// (the test's own) and the folders in it: a name with a blank and hidden
// files are there to be left out.
TEST(Complete, FileNames)
{
    DropConsole& console = CompleteConsole();
    for (const char* name : {"cvars.xml", "cvars_old.xml", "city.script", ".hidden.xml",
                             "my file.xml"})
        WriteFile(name, "");
    for (int i = 1; i <= 7; ++i) // 21 characters each: columns 24 wide, 5 to a row
        WriteFile("long_file_name_0" + std::to_string(i) + ".xml", "");
    mkdir("sub", 0755);
    mkdir("sub/nested", 0755);
    WriteFile("sub/in.txt", "");
    const CompleteCase cases[] = {
        // One candidate replaces the partial name; text right of the cursor stays.
        {"load cvars_", "", "load cvars_old.xml", "", {}},
        {"script.run ci", " x", "script.run city.script", " x", {}},
        {"  save cvars_o", "", "  save cvars_old.xml", "", {}},
        {"console.history.load .", "", "console.history.load .hidden.xml", "", {}},
        {"console.settings.save .h", "", "console.settings.save .hidden.xml", "", {}},
        // Several: extended to their common prefix and listed as names are.
        {"load cv", "", "load cvars", "", {blank, V("cvars.xml       cvars_old.xml   ")}},
        {"script.save cvars", "", "script.save cvars", "", {blank, V("cvars.xml       cvars_old.xml   ")}},
        {"save c", "", "save c", "",
         {blank, V("city.script     cvars.xml       cvars_old.xml   ")}},
        // Rows fit the console's 127 columns.
        {"script.load lo", "", "script.load long_file_name_0", "",
         {blank,
          V("long_file_name_01.xml   long_file_name_02.xml   long_file_name_03.xml   "
            "long_file_name_04.xml   long_file_name_05.xml   "),
          V("long_file_name_06.xml   long_file_name_07.xml   ")}},
        // No candidate: nothing happens, the blanks stay.
        {"save zz", "", "save zz", "", {}},
        {"load my", "", "load my", "", {}},
        // A folder completes with its '/', and Tab goes on inside it.
        {"console.history.save su", "", "console.history.save sub/", "", {}},
        {"condump sub/i", "", "condump sub/in.txt", "", {}},
        {"load sub/n", "", "load sub/nested/", "", {}},
        {"save sub/", "", "save sub/", "", {blank, V("in.txt    nested/   ")}},
        {"script.run sub/x", "", "script.run sub/x", "", {}},
        {"save nodir/", "", "save nodir/", "", {}},
        {"save ./ci", "", "save ./city.script", "", {}},
        // A program's own command, once marked.
        {"test.open ci", "", "test.open ci", "", {}},
        // Not a file name: another command, a second argument, two blanks.
        {"help cv", "", "help cv", "", {}},
        {"load cvars.xml cv", "", "load cvars.xml cv", "", {}},
        {"load  cv", "", "load  cv", "", {}},
        {"saves cv", "", "saves cv", "", {}},
    };
    for (const CompleteCase& c : cases)
        Check(console, c);
    DropConsole::MarkFileCommand("test.open");
    Check(console, {"test.open ci", "", "test.open city.script", "", {}});
    // A command of several file names completes each in turn, its first too.
    const CompleteCase several[] = {
        {"test.mosaic cvars.xml ci", "", "test.mosaic cvars.xml ci", "", {}},
        {"test.mosaic ci", "", "test.mosaic ci", "", {}},
    };
    for (const CompleteCase& c : several)
        Check(console, c);
    DropConsole::MarkFilesCommand("test.mosaic");
    const CompleteCase marked[] = {
        {"test.mosaic ci", "", "test.mosaic city.script", "", {}},
        {"test.mosaic cvars.xml ci", "", "test.mosaic cvars.xml city.script", "", {}},
        {"test.mosaic city.script sub/i", "", "test.mosaic city.script sub/in.txt", "", {}},
        {"test.mosaic a b cv", "", "test.mosaic a b cvars", "", {blank, V("cvars.xml       cvars_old.xml   ")}},
    };
    for (const CompleteCase& c : marked)
        Check(console, c);
}

TEST(Complete, EmptyFileNameListsTheFiles)
{
    DropConsole& console = CompleteConsole();
    WriteFile("b.xml", "");
    WriteFile("a.xml", "");
    WriteFile(".hidden", "");
    Check(console, {"save ", "", "save ", "", {blank, V("a.xml   b.xml   ")}});
    WriteFile("c.xml", "");
    remove("a.xml");
    remove("b.xml");
    Check(console, {"load ", "", "load c.xml", "", {}});
}
