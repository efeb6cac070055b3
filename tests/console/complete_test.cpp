// Tab completion: each row is the line before tab, the line after it and the
// listing it printed, written out as the console shows it (127 text columns
// on a 1,024-pixel viewport).
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <ostream>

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
                     V("console   script    "),
                     C("exit      find      help      load      quit      save      ")}});
    // Tab again prints the listing again.
    Check(console, {"", "", "", "",
                    {blank,
                     V("console   script    "),
                     C("exit      find      help      load      quit      save      ")}});
}
