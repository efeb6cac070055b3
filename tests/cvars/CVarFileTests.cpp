// Variable files: the exact document written, the name filter, reading back,
// the messages on stdout and stderr, files a user may have broken, and saves
// that fail.
#include "cvars/CVar.h"
#include "tests/common/TestFiles.h"
#include "cvars/CVarFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace ConsoleVars;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A command that accepts anything. The round trip checks that the command still holds this
// function after a load.
bool Noop(std::vector<std::string>*) { return true; }

// One variable of each type, registered after the registry's own settings.
struct Vars {
    int& i = RegisterCVar<int>("i", 5);
    float& f = RegisterCVar<float>("f", 0.75f);
    bool& b = RegisterCVar<bool>("b", true);
    std::string& s = RegisterCVar<std::string>("s", "word");
    // Named under "console." so it is written in trie order among the registry's console settings.
    // A blue of 0.25 is written as 63, because 0.25 x 255 = 63.75 is truncated.
    GLColor& c = RegisterCVar<GLColor>("console.colors.LogColor", GLColor{ 1.0f, 1.0f, 0.25f, 1.0f });
    // Neither the empty string nor the command appears in the written document.
    std::string& empty = RegisterCVar<std::string>("empty", "");
    CommandFunction& cmd = RegisterCVar<CommandFunction>("cmd", &Noop);
};

std::string Written()
{
    std::ostringstream out;
    WriteCVars(out, GetTrie());
    return out.str();
}

struct Output {
    std::string out, err;
    bool loaded;
};

// Loads text as a file and returns what went to stdout and stderr.
Output Load(const std::string& text, const std::vector<std::string>& filter = {})
{
    WriteFile("in.xml", text);
    CaptureStdout();
    CaptureStderr();
    const bool loaded = LoadCVars("in.xml", filter);
    // Flushing before the capture ends ensures that stdio-buffered text is included.
    fflush(stdout);
    return Output{ GetCapturedStdout(), GetCapturedStderr(), loaded };
}

std::vector<std::string> FilesHere()
{
    std::vector<std::string> names;
    // Lists the non-hidden entries of the working directory, sorted, so a stray temporary file
    // shows up.
    DIR* const dir = opendir(".");
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CVarFile, WritesEveryVariableWithTextInTrieOrder)
{
    Vars vars;
    // With indent 0 and step 4, each entry is indented 4 spaces. Its value has 2 spaces before it
    // and as many spaces after it as the entry's own indentation.
    EXPECT_EQ(Written(),
              "<cvars>\n"
              "    <console.VerbosePaddingWidth>  30    </console.VerbosePaddingWidth>\n"
              "    <console.CVarIndent>  0    </console.CVarIndent>\n"
              "    <console.CVarIndentIncr>  4    </console.CVarIndentIncr>\n"
              "    <console.colors.LogColor>  [ 255,  255,  63,  255 ]    </console.colors.LogColor>\n"
              "    <i>  5    </i>\n"
              "    <f>  0.75    </f>\n"
              "    <b>  1    </b>\n"
              "    <s>  word    </s>\n"
              "</cvars>\n");
}

TEST(CVarFile, IndentationFromTheTwoSettings)
{
    Vars vars;
    CVarValue<int>("console.CVarIndent") = 2;
    CVarValue<int>("console.CVarIndentIncr") = 3;
    // Used as prefixes, "console.C" picks up both indent settings but not VerbosePaddingWidth or
    // the colour, and "i" picks up only i.
    SaveCVars("cvars.xml", { "console.C", "i" });
    EXPECT_EQ(ReadFile("cvars.xml"),
              "  <cvars>\n"
              "     <console.CVarIndent>  2     </console.CVarIndent>\n"
              "     <console.CVarIndentIncr>  3     </console.CVarIndentIncr>\n"
              "     <i>  5     </i>\n"
              "  </cvars>\n");
    // Saving uses the settings but leaves them unchanged.
    EXPECT_EQ(CVarValue<int>("console.CVarIndent"), 2);
}

// Settings loaded from a file can hold any int: a save afterwards must
// neither overflow the indentation nor write gigabytes of spaces.
TEST(CVarFile, ExtremeIndentAndPaddingSettings)
{
    Vars vars;
    Load("<cvars><console.CVarIndent>2147483647</console.CVarIndent>"
         "<console.CVarIndentIncr>2147483647</console.CVarIndentIncr>"
         "<console.VerbosePaddingWidth>2147483647</console.VerbosePaddingWidth></cvars>");
    CaptureStdout();
    // "true" as the last word turns on per-variable reporting, so the INT_MAX padding width is
    // exercised on stdout as well as in the file.
    EXPECT_TRUE(SaveCVars("cvars.xml", { "true" }));
    fflush(stdout);
    EXPECT_LT(GetCapturedStdout().size(), 20000u);
    EXPECT_LT(ReadFile("cvars.xml").size(), 20000u);
    EXPECT_EQ(CVarValue<int>("console.CVarIndent"), 2147483647);
}

TEST(CVarFile, NameFilter)
{
    struct Row {
        std::vector<std::string> words;
        const char* name;
        bool passes;
        bool verboseAfter; // starting from false
    };
    // Each word is a prefix. Words after "not" exclude names. A last word of "true" or "false"
    // sets verbose and is not used as a prefix. Matching is case-sensitive, and an empty word list
    // passes every name.
    const Row rows[] = {
        { {}, "anything", true, false },
        { { "console" }, "console.BlinkRate", true, false },
        { { "console" }, "script.ScriptFileName", false, false },
        { { "console", "script" }, "script.ScriptFileName", true, false },
        { { "console", "not", "console.colors" }, "console.BlinkRate", true, false },
        { { "console", "not", "console.colors" }, "console.colors.LogColor", false, false },
        { { "console", "not", "console.colors" }, "terrain.baseHeight", false, false },
        { { "nothing", "console" }, "console.BlinkRate", false, false }, // "nothing" holds "not"
        { { "nothing", "console" }, "terrain.baseHeight", true, false },
        { { "not" }, "anything", true, false },
        { { "true" }, "anything", true, true },
        { { "console", "true" }, "console.BlinkRate", true, true },
        { { "console", "true" }, "true", false, true },
        { { "console", "false" }, "terrain.baseHeight", false, false },
        { { "True" }, "True.x", true, false },      // not the switch: a prefix
        { { "True" }, "anything", false, false },
        { { "Console" }, "console.BlinkRate", false, false },
        { { "" }, "anything", true, false },
        { { "true", "console" }, "anything", false, false }, // only the last word switches
    };
    Trie& trie = GetTrie();
    for (const Row& row : rows) {
        std::string words;
        for (const std::string& w : row.words)
            words += w + " ";
        // SetNameFilter changes verbose only for a last word of "true" or "false", so each row
        // starts from false.
        trie.SetVerbose(false);
        trie.SetNameFilter(row.words);
        EXPECT_EQ(trie.PassesNameFilter(row.name), row.passes) << words << "/ " << row.name;
        EXPECT_EQ(trie.verbose, row.verboseAfter) << words;
    }
    trie.SetVerbose(true);
    // "false" as the last word turns verbose off again.
    trie.SetNameFilter({ "false" });
    EXPECT_FALSE(trie.verbose);
}

TEST(CVarFile, SaveReportsEachVariableWhenAsked)
{
    Vars vars;
    // Registered under "console." so it passes the filter below.
    RegisterCVar<float>("console.BlinkRate", 0.5f);
    CaptureStdout();
    EXPECT_TRUE(SaveCVars("cvars.xml", { "console", "not", "console.colors", "true" }));
    fflush(stdout);
    // Names are padded to the VerbosePaddingWidth of 30. For example,
    // "console.VerbosePaddingWidth" has 27 characters, so it gets 3 trailing spaces. Neither the
    // empty string nor the command is reported.
    EXPECT_EQ(GetCapturedStdout(),
              "Saving \"console.VerbosePaddingWidth   \" with value \"30\".\n"
              "Saving \"console.CVarIndent            \" with value \"0\".\n"
              "Saving \"console.CVarIndentIncr        \" with value \"4\".\n"
              "NOT saving console.colors.LogColor (not in acceptable name list).\n"
              "Saving \"console.BlinkRate             \" with value \"0.5\".\n"
              "NOT saving i (not in acceptable name list).\n"
              "NOT saving f (not in acceptable name list).\n"
              "NOT saving b (not in acceptable name list).\n"
              "NOT saving s (not in acceptable name list).\n");
    EXPECT_EQ(ReadFile("cvars.xml"),
              "<cvars>\n"
              "    <console.VerbosePaddingWidth>  30    </console.VerbosePaddingWidth>\n"
              "    <console.CVarIndent>  0    </console.CVarIndent>\n"
              "    <console.CVarIndentIncr>  4    </console.CVarIndentIncr>\n"
              "    <console.BlinkRate>  0.5    </console.BlinkRate>\n"
              "</cvars>\n");

    // The next save without the switch is quiet again.
    CaptureStdout();
    EXPECT_TRUE(SaveCVars("cvars.xml", {}));
    fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(CVarFile, RoundTripOfEveryType)
{
    Vars vars;
    // Each value differs from its registered value, so a load that read nothing would be caught.
    vars.i = -42;
    vars.f = 1.5e-3f;
    vars.b = false;
    vars.s = "two words";
    vars.c = GLColor{ 0.0f, 128 / 255.0f, 1.0f, 64 / 255.0f };
    ASSERT_TRUE(SaveCVars("cvars.xml", {}));

    vars.i = 1;
    vars.f = 2;
    vars.b = true;
    vars.s = "other";
    vars.c = GLColor{ 1, 1, 1, 1 };
    CaptureStderr();
    EXPECT_TRUE(LoadCVars("cvars.xml", {}));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(vars.i, -42);
    EXPECT_FLOAT_EQ(vars.f, 1.5e-3f);
    EXPECT_FALSE(vars.b);
    EXPECT_EQ(vars.s, "two"); // a string comes back as its first word
    // The colour is compared through its text, which reads back 128 and 64 exactly.
    EXPECT_EQ(RecordOf(GetTrie().Find("console.colors.LogColor"))->ValueText(), "[ 0,  128,  255,  64 ]");
    EXPECT_EQ(vars.cmd, &Noop);
}

TEST(CVarFile, MarkupInAStringIsEscapedAndTheRestStillLoads)
{
    Vars vars;
    vars.s = "a&b<c>";
    vars.i = 7;
    ASSERT_TRUE(SaveCVars("cvars.xml", { "s", "i" }));
    EXPECT_EQ(ReadFile("cvars.xml"),
              "<cvars>\n"
              "    <i>  7    </i>\n"
              "    <s>  a&amp;b&lt;c&gt;    </s>\n"
              "</cvars>\n");
    vars.i = 0;
    vars.s = "x";
    // The file just saved is loaded, so it tests parsing as well as escaping.
    const Output output = Load(ReadFile("cvars.xml"));
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(vars.i, 7);
    EXPECT_EQ(vars.s, "a&amp;b&lt;c&gt;"); // TinyXML's escaped printing of the text
}

TEST(CVarFile, LoadReportsWhenAsked)
{
    Vars vars;
    const Output output = Load("<cvars>\n"
                               "  <!-- a comment -->\n"
                               "  <i>7</i>\n"
                               "  <nosuch>1</nosuch>\n"
                               "  <console.CVarIndent>2</console.CVarIndent>\n"
                               "  <s>  " + std::string(50, 'x') + "  </s>\n"
                               "  <f/>\n"
                               "</cvars>\n",
                               { "i", "s", "f", "nosuch", "true" });
    // A comment is reported as an unknown name made of its text. Shown values end in "... " and
    // are cut to 40 characters, so the 50 x's show as 40.
    EXPECT_EQ(output.out,
              "NOT loading  a comment  (not in Trie).\n"
              "Loading \"i                             \" with value \"7... \".\n"
              "NOT loading nosuch (not in Trie).\n"
              "NOT loading console.CVarIndent (not in acceptable name list).\n"
              "Loading \"s                             \" with value \"" + std::string(40, 'x') + "... \".\n");
    // The filter lets f through, but an empty element only gives a warning.
    EXPECT_EQ(output.err, "WARNING: found a cvar in file with no value (name: f).\n\n");
    EXPECT_EQ(vars.i, 7);
    EXPECT_EQ(vars.s, std::string(50, 'x'));
    // Not in the filter, so the value in the file is ignored.
    EXPECT_EQ(CVarValue<int>("console.CVarIndent"), 0);
}

// Whatever the file holds: no crash, the message where one is due, and the
// variables the file does not set keep their values. A file without a
// <cvars> element to read is not loaded.
TEST(CVarFile, FilesAUserMayHaveBroken)
{
    const std::string noCVars = "ERROR: Could not find <cvars> node.\n";
    const std::string noValue = "WARNING: found a cvar in file with no value (name: i).\n\n";
    const std::string noValueS = "WARNING: found a cvar in file with no value (name: s).\n\n";
    struct Row {
        std::string name, text, err;
        int i;          // 5 when the file does not set it
        const char* s;  // "word" when the file does not set it
    };
    std::string nested;
    // 100000 open elements, well past the 256-level limit.
    for (int level = 0; level < 100000; ++level)
        nested += "<a>";
    std::string wide = "<cvars><i a0='0'";
    // 100 attributes on one element, past the 64 limit.
    for (int n = 1; n < 100; ++n)
        wide += " a" + std::to_string(n) + "='0'";
    wide += ">7</i></cvars>";
    const Row rows[] = {
        { "empty", "", noCVars, 5, "word" },
        { "binary", std::string("\0\x01\xff\xfe<cvars>", 11), noCVars, 5, "word" },
        { "not xml", "i = 7\n", noCVars, 5, "word" },
        { "other first element", "<vars><i>7</i></vars><cvars><i>8</i></cvars>", noCVars, 5, "word" },
        { "declaration and comment first", "<?xml version=\"1.0\"?>\n<!-- saved -->\n<cvars><i>7</i></cvars>", "", 7, "word" },
        { "byte order mark", "\xef\xbb\xbf<cvars><i>7</i></cvars>", "", 7, "word" },
        { "second cvars not read", "<cvars><i>7</i></cvars><cvars><i>8</i><s>x</s></cvars>", "", 7, "word" },
        { "text and comments inside", "<cvars>loose text<!--i--><i>7</i></cvars>", noValue, 7, "word" }, // the comment names i
        { "unknown names", "<cvars><nosuch>1</nosuch><I>2</I><i>7</i></cvars>", "", 7, "word" },
        { "empty elements", "<cvars><i/><i></i><i>   </i></cvars>", noValue + noValue + noValue, 5, "word" },
        { "wrong types", "<cvars><i>seven</i><s>   </s><b>2</b><f>x</f></cvars>", noValueS, 5, "word" },
        { "markup as value", "<cvars><s><b>bold</b></s></cvars>", "", 5, "<b>bold</b>" },
        { "cdata as value", "<cvars><s><![CDATA[raw]]></s></cvars>", "", 5, "<![CDATA[raw]]>" },
        { "character references", "<cvars><s>&#x41;&#66;&lt;</s></cvars>", "", 5, "AB&lt;" },
        { "truncated in a value", "<cvars><i>7</i><s>ab", "", 7, "ab" },
        { "truncated in a tag", "<cvars><i>7</i><s", noValueS, 7, "word" },
        { "very long value", "<cvars><s>" + std::string(1 << 20, 'v') + "</s><i>7</i></cvars>", "", 7, nullptr },
        { "deep nesting", "<cvars>" + nested, "ERROR: XML elements nested deeper than 256 levels.\n" + noCVars, 5, "word" },
        { "deep nesting in a value", "<cvars><i>7</i><s>" + nested, "ERROR: XML elements nested deeper than 256 levels.\n" + noCVars, 5, "word" },
        { "deep nesting after cvars", "<cvars><i>7</i></cvars>" + nested, "", 7, "word" },
        { "many '<'", std::string(100000, '<'), noCVars, 5, "word" },
        { "many attributes", wide, "ERROR: XML element with more than 64 attributes.\n" + noCVars, 5, "word" },
    };
    Vars vars;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same variables serve every row, so they are reset before each one.
        vars.i = 5;
        vars.s = "word";
        const Output output = Load(row.text);
        EXPECT_EQ(output.err, row.err);
        // The load reports failure exactly when the row expects the missing-<cvars> error.
        EXPECT_EQ(output.loaded, row.err.find(noCVars) == std::string::npos);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(vars.i, row.i);
        if (row.s)
            EXPECT_EQ(vars.s, row.s);
        else
            EXPECT_EQ(vars.s, std::string(1 << 20, 'v'));
        // No row sets f to a value it can read, so f stays at its registered value.
        EXPECT_FLOAT_EQ(vars.f, 0.75f);
    }
}

TEST(CVarFile, MissingFileOrDirectoryIsNotLoaded)
{
    Vars vars;
    mkdir("dir", 0755);
    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(LoadCVars("missing.xml", {}));
    EXPECT_FALSE(LoadCVars("dir", {}));
    fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(CVarFile, SaveThatCannotOpenOrWriteFailsAndKeepsTheOldFile)
{
    Vars vars;
    mkdir("dir", 0755);
    WriteFile("old.xml", "old contents\n");
    // A directory, a path with a missing parent, an empty name, and /dev/full, where every write
    // fails for lack of space.
    for (const char* name : { "dir", "nosuchdir/cvars.xml", "", "/dev/full" })
        EXPECT_FALSE(SaveCVars(name, {})) << name;

    // A write that fails halfway, as on a full disk: the file size limit
    // holds for root as well.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = { 64, 64 };
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // The hard limit is kept at its old value, because raising a lowered hard limit needs
    // privilege. Keeping it lets the old limit be restored below.
    limit.rlim_max = old.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = SaveCVars("old.xml", {});
    // Restored at once, so later writes, including the test's own output, are not capped at 64
    // bytes.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile("old.xml"), "old contents\n");
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{ "dir", "old.xml" })); // no temporary left
    // Without the limit, saving to the same path works again and replaces the old contents.
    EXPECT_TRUE(SaveCVars("old.xml", {}));
    EXPECT_EQ(ReadFile("old.xml").substr(0, 8), "<cvars>\n");
}
