// The process-wide registry of console variables: a character trie whose
// leaves point to the variable records. It answers exact lookups, prefix
// lookups (tab completion), subtree listings in trie order (completion, the
// XML writer) and substring searches in registration order (find). It also
// keeps the name filter and report switch of variable saving and loading.
#pragma once

#include <list>
#include <string>
#include <vector>

namespace ConsoleVars {

enum TrieNodeKind : int { Leaf = 0, Character = 1, Root = 2 };

struct TrieNode {
    void* data;                    // Leaf: the CVar record; null otherwise
    std::list<TrieNode*> children; // in the order they were added
    TrieNodeKind kind;
    std::string key;               // Leaf: the whole name
    char character;                // Character: the byte it matches

    TrieNode();                          // a Root node
    explicit TrieNode(char c);           // a Character node
    explicit TrieNode(const std::string& name); // a Leaf, data null

    TrieNode* FindChild(char c) const;
    TrieNode* FindOrAddChild(char c);
};

class Trie {
public:
    int* paddingWidth; // value of "console.VerbosePaddingWidth"
    TrieNode* root;
    std::vector<std::string> acceptedPrefixes;
    std::vector<std::string> rejectedPrefixes;
    std::vector<std::string> names; // every inserted name, in insertion order
    bool verbose;

    Trie();

    void Insert(const std::string& name, void* record);
    // The leaf of text if registered; else the Character node of its last byte
    // if it begins a registered name; the root for ""; null otherwise.
    TrieNode* FindSubStr(const std::string& text) const;
    TrieNode* Find(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<TrieNode*> CollectLeaves(TrieNode* node) const;
    std::vector<std::string> NamesContaining(const std::string& text) const;
    void SetVerbose(bool on) { verbose = on; }

    // Name filter of saving and loading (CVarFile.cpp).
    void SetNameFilter(const std::vector<std::string>& words);
    bool PassesNameFilter(const std::string& name) const;
};

// The registry, created and initialised on the first call (it then registers
// its three int settings). Never destroyed.
Trie& GetTrie();

} // namespace ConsoleVars
