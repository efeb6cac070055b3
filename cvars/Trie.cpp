// The name trie of the variable registry.
//   TrieNode           constructors, FindChild, FindOrAddChild
//   Trie::Insert       spell the name as Character nodes, hang a Leaf below
//   Trie::FindSubStr   whole name, beginning of names, or nothing
//   Find, Exists       exact lookups
//   CollectLeaves      leaves of a subtree in trie order (depth first)
//   NamesContaining    substring search in registration order
//   GetTrie            the process-wide registry and its three settings
#include "cvars/Trie.h"
#include "cvars/CVar.h"

#include <cstdio>

namespace ConsoleVars {

TrieNode::TrieNode() : data(nullptr), kind(Root), character(0) {}

TrieNode::TrieNode(char c) : data(nullptr), kind(Character), character(c) {}

TrieNode::TrieNode(const std::string& name) : data(nullptr), kind(Leaf), key(name), character(0) {}

TrieNode* TrieNode::FindChild(char c) const
{
    for (TrieNode* child : children)
        if (child->kind == Character && child->character == c)
            return child;
    return nullptr;
}

TrieNode* TrieNode::FindOrAddChild(char c)
{
    TrieNode* child = FindChild(c);
    if (!child) {
        child = new TrieNode(c);
        children.push_back(child);
    }
    return child;
}

Trie::Trie() : paddingWidth(nullptr), root(nullptr), verbose(false) {}

void Trie::Insert(const std::string& name, void* record)
{
    if (!root) {
        printf("ERROR in Trie::Insert, root == NULL!!!!!\n");
        return;
    }
    names.push_back(name);

    TrieNode* node = root;
    for (const char c : name)
        node = node->FindOrAddChild(c);

    TrieNode* leaf = new TrieNode(name);
    leaf->data = record;
    node->children.push_back(leaf);
}

TrieNode* Trie::FindSubStr(const std::string& text) const
{
    if (!root) {
        printf("ERROR in Trie::FindSubStr, root == NULL!!!!!\n");
        return nullptr;
    }
    if (text.empty())
        return root;

    TrieNode* node = root;
    for (const char c : text) {
        node = node->FindChild(c);
        if (!node)
            return nullptr;
    }
    for (TrieNode* child : node->children)
        if (child->kind == Leaf)
            return child;
    return node;
}

TrieNode* Trie::Find(const std::string& name) const
{
    TrieNode* node = FindSubStr(name);
    return node && node->kind == Leaf ? node : nullptr;
}

bool Trie::Exists(const std::string& name) const
{
    return Find(name) != nullptr;
}

// Iterative depth-first walk: a name may be as long as anyone likes, and
// every byte is one level of the trie.
std::vector<TrieNode*> Trie::CollectLeaves(TrieNode* node) const
{
    std::vector<TrieNode*> leaves;
    if (!node)
        return leaves;

    std::vector<TrieNode*> pending(1, node);
    while (!pending.empty()) {
        TrieNode* const n = pending.back();
        pending.pop_back();
        if (n->kind == Leaf) {
            leaves.push_back(n);
            continue;
        }
        // Pushed in reverse so that the first child is visited first.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            pending.push_back(*it);
    }
    return leaves;
}

std::vector<std::string> Trie::NamesContaining(const std::string& text) const
{
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (name.find(text) != std::string::npos)
            found.push_back(name);
    return found;
}

static Trie* theTrie = nullptr; // constant-initialised: safe during static init

Trie& GetTrie()
{
    if (theTrie)
        return *theTrie;

    // Published before the settings are registered: their registration
    // goes through GetTrie and must find this instance.
    theTrie = new Trie();
    theTrie->root = new TrieNode();

    struct Setting { const char* name; int value; };
    const Setting settings[] = {
        { "console.VerbosePaddingWidth", 30 },
        { "console.CVarIndent", 0 },
        { "console.CVarIndentIncr", 4 },
    };
    for (const Setting& s : settings) {
        CVar* const record = CreateCVar<int>(s.name, s.value, "No help available");
        theTrie->Insert(s.name, record);
    }
    theTrie->paddingWidth = &CVarValue<int>("console.VerbosePaddingWidth");
    return *theTrie;
}

} // namespace ConsoleVars
