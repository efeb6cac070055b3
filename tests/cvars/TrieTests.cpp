// The name trie: prefix lookups, trie order, substring search, and the
// registry's state right after creation.
#include "cvars/CVar.h"
#include "cvars/Trie.h"

#include <gtest/gtest.h>

using namespace ConsoleVars;

namespace {

// Turns leaves into their key strings so that orders can be compared as plain vectors.
std::vector<std::string> Keys(const std::vector<TrieNode*>& leaves)
{
    std::vector<std::string> keys;
    for (const TrieNode* leaf : leaves)
        keys.push_back(leaf->key);
    return keys;
}

// A trie of its own, apart from the process-wide registry.
Trie MakeTrie(const std::vector<std::string>& names)
{
    // The names are inserted with a null value, since these tests look only at keys and their
    // order.
    Trie trie;
    trie.root = new TrieNode();
    for (const std::string& name : names)
        trie.Insert(name, nullptr);
    return trie;
}

} // namespace

// FindSubStr gives the Leaf for a whole registered name, even one that a longer name continues. A
// beginning of a name gives the Character node of its last letter, and "" gives the Root. Null
// comes back once the text leaves the trie, matching case exactly.
TEST(Trie, FindSubStrTellsWholeNamesFromBeginnings)
{
    const Trie& trie = GetTrie();
    struct Row { const char* text; int kind; const char* key; char character; };
    const int none = -1;
    const Row rows[] = {
        { "console.CVarIndent", Leaf, "console.CVarIndent", 0 }, // continues as ...Incr
        { "console.CVarIndentIncr", Leaf, "console.CVarIndentIncr", 0 },
        { "console.CVarInd", Character, "", 'd' },
        { "c", Character, "", 'c' },
        { "terrain", none, "", 0 },
        { "console.CVarIndentX", none, "", 0 },
        { "Console.CVarIndent", none, "", 0 }, // case-sensitive
        { "", Root, "", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const TrieNode* node = trie.FindSubStr(row.text);
        if (row.kind == none) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, row.kind);
        EXPECT_EQ(node->key, row.key);
        if (row.kind == Character) {
            EXPECT_EQ(node->character, row.character);
        }
    }
}

// Find and Exists succeed only for complete names, never for a beginning or a different case.
// Unlike FindSubStr, "" finds nothing here.
TEST(Trie, FindAndExistsOnlyForWholeNames)
{
    const Trie& trie = GetTrie();
    EXPECT_EQ(trie.Find(""), nullptr);
    EXPECT_FALSE(trie.Exists(""));
    EXPECT_FALSE(trie.Exists("console.CVarInd"));
    EXPECT_FALSE(trie.Exists("console.cvarIndent"));
    ASSERT_NE(trie.Find("console.CVarIndent"), nullptr);
    EXPECT_EQ(RecordOf(trie.Find("console.CVarIndent"))->name, "console.CVarIndent");
    EXPECT_TRUE(trie.Exists("console.VerbosePaddingWidth"));
}

// Siblings keep the order in which their first name arrived, not alphabetical order. For "b.z",
// "a", "b.a", "ba": 'b' comes before 'a' under the root, '.' before 'a' under "b", and 'z' before
// 'a' under "b.". The empty name is a leaf of its own.
TEST(Trie, CollectLeavesInTrieOrder)
{
    struct Row { std::vector<std::string> registered; std::vector<std::string> order; };
    const Row rows[] = {
        { { "x1", "y", "x2" }, { "x1", "x2", "y" } },
        { { "ab", "abc" }, { "ab", "abc" } },          // shorter first
        { { "abc", "ab" }, { "abc", "ab" } },          // longer first
        { { "b.z", "a", "b.a", "ba" }, { "b.z", "b.a", "ba", "a" } },
        { { "" }, { "" } },
    };
    for (const Row& row : rows) {
        Trie trie = MakeTrie(row.registered);
        EXPECT_EQ(Keys(trie.CollectLeaves(trie.root)), row.order);
    }
}

// Starting from a Character node collects only the names below it, and starting from a leaf gives
// just that leaf.
TEST(Trie, CollectLeavesOfASubtreeOrALeaf)
{
    Trie trie = MakeTrie({ "console.b", "app", "console.a", "console" });
    EXPECT_EQ(Keys(trie.CollectLeaves(trie.FindSubStr("console."))),
              (std::vector<std::string>{ "console.b", "console.a" }));
    TrieNode* leaf = trie.Find("app");
    EXPECT_EQ(trie.CollectLeaves(leaf), std::vector<TrieNode*>{ leaf });
}

// The process-wide registry begins with the three console settings in this order, with their
// defaults of 30, 0 and 4. paddingWidth points at the stored value of VerbosePaddingWidth, and
// verbose is off.
TEST(Trie, RegistryStartsWithItsThreeSettings)
{
    Trie& trie = GetTrie();
    EXPECT_EQ(Keys(trie.CollectLeaves(trie.root)),
              (std::vector<std::string>{ "console.VerbosePaddingWidth", "console.CVarIndent",
                                         "console.CVarIndentIncr" }));
    EXPECT_EQ(CVarValue<int>("console.VerbosePaddingWidth"), 30);
    EXPECT_EQ(CVarValue<int>("console.CVarIndent"), 0);
    EXPECT_EQ(CVarValue<int>("console.CVarIndentIncr"), 4);
    EXPECT_EQ(CVarHelp("console.CVarIndentIncr"), "No help available");
    EXPECT_EQ(trie.paddingWidth, &CVarValue<int>("console.VerbosePaddingWidth"));
    EXPECT_FALSE(trie.verbose);
}

// This adds to the shared registry, so it must run after the test of its starting contents; gtest
// keeps file order unless shuffled. Matches are substrings, case-sensitive, listed in registration
// order; "" matches every name.
TEST(Trie, NamesContainingInRegistrationOrder)
{
    Trie& trie = GetTrie();
    RegisterCVar<int>("app.indentation", 1);
    struct Row { const char* text; std::vector<std::string> names; };
    const Row rows[] = {
        { "", { "console.VerbosePaddingWidth", "console.CVarIndent", "console.CVarIndentIncr",
                "app.indentation" } },
        { "Indent", { "console.CVarIndent", "console.CVarIndentIncr" } },
        { "indent", { "app.indentation" } },
        { "nowhere", {} },
    };
    for (const Row& row : rows)
        EXPECT_EQ(trie.NamesContaining(row.text), row.names) << row.text;
}
