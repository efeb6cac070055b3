// Tab completion while the console is open.
//
//   TabComplete        name completion: a whole name's value, the single
//                      candidate, or the grouped listing and the common prefix
//   GroupCandidates    names collapsed into their groups, sorted
//   PrintListing       candidates in columns, variables before commands
//   CompleteFileName   file names after the commands that take one, through folders
//   MarkFileCommand    a program's command that takes a file
//   MarkFilesCommand   a program's command that takes several
#include "console/DropConsole.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

using ConsoleVars::GetTrie;
using ConsoleVars::IsCommand;
using ConsoleVars::RecordOf;
using ConsoleVars::TrieNode;

struct CompletionEntry {
    std::string text;
    bool isCommand;
};

static int CountDots(const std::string& name)
{
    return (int)std::count(name.begin(), name.end(), '.');
}

// The name up to (not including) its (dots + 1)-th '.'; the whole name if it
// has no more than that many.
static std::string CutAfterDots(const std::string& name, int dots)
{
    size_t pos = std::string::npos;
    for (int i = 0; i <= dots; ++i) {
        pos = name.find('.', pos == std::string::npos ? 0 : pos + 1);
        if (pos == std::string::npos)
            return name;
    }
    return name.substr(0, pos);
}

// IsCommand compares type-name texts, which costs a string stream per call;
// the answer is the same for every record of one type, so ask once per type
// (records of a type share its typeName function).
struct CommandTest {
    std::string (*typeNames[8])(const void*);
    bool isCommand[8];
    int count = 0;

    bool operator()(const TrieNode* leaf)
    {
        if (!leaf->data)
            return IsCommand(leaf);
        const auto typeName = RecordOf(leaf)->typeName;
        for (int i = 0; i < count; ++i) {
            if (typeNames[i] == typeName)
                return isCommand[i];
        }
        const bool command = IsCommand(leaf);
        if (count < 8) {
            typeNames[count] = typeName;
            isCommand[count++] = command;
        }
        return command;
    }
};

// Names sorted, then grouped: those with the fewest dots stand for
// themselves, deeper ones collapse into their group label, which is listed
// once for every following name that contains it.
static std::vector<CompletionEntry> GroupCandidates(std::vector<TrieNode*>& leaves)
{
    int fewestDots = CountDots(leaves[0]->key);
    for (const TrieNode* leaf : leaves)
        fewestDots = std::min(fewestDots, CountDots(leaf->key));
    std::sort(leaves.begin(), leaves.end(),
              [](const TrieNode* a, const TrieNode* b) { return a->key < b->key; });

    std::vector<CompletionEntry> entries;
    entries.reserve(leaves.size());
    CommandTest isCommand;
    std::string group;
    for (const TrieNode* leaf : leaves) {
        const std::string& name = leaf->key;
        if (group.empty()) {
            if (CountDots(name) == fewestDots) {
                entries.push_back(CompletionEntry{name, isCommand(leaf)});
                continue;
            }
        } else if (name.find(group) != std::string::npos) {
            continue;
        }
        group = CutAfterDots(name, fewestDots);
        entries.push_back(CompletionEntry{group, isCommand(leaf)});
    }
    return entries;
}

// Rows of one class laid out in columns of the given width. The row breaks
// fall at the same entries for both classes, so commands and variables that
// share a position in the sorted listing share a row number.
static std::vector<std::string> ListingRows(const std::vector<CompletionEntry>& entries,
                                            bool commands, size_t width, size_t columns)
{
    std::vector<std::string> rows;
    std::string row;
    for (const CompletionEntry& entry : entries) {
        if (row.size() + width > columns) {
            rows.push_back(row);
            row.clear();
        }
        if (entry.isCommand == commands) {
            row += entry.text;
            row.append(width - entry.text.size(), ' ');
        }
    }
    if (!row.empty())
        rows.push_back(row);
    return rows;
}

static void PrintListing(DropConsole& console, const std::vector<CompletionEntry>& entries)
{
    size_t width = 0;
    for (const CompletionEntry& entry : entries)
        width = std::max(width, entry.text.size());
    width += 3;
    // The console wraps its lines at TextColumns, so a row laid out to that
    // width stays on one screen line.
    const size_t columns = (size_t)console.TextColumns();

    const std::vector<std::string> variableRows = ListingRows(entries, false, width, columns);
    const std::vector<std::string> commandRows = ListingRows(entries, true, width, columns);
    if (variableRows.empty() && commandRows.empty())
        return;
    console.AddLine(" ", Log, true);
    for (const std::string& row : variableRows)
        console.AddLine(row, Log, true);
    for (const std::string& row : commandRows)
        console.AddLine(row, Function, true);
}

// ---------------------------------------------------------------------------
// File-name completion

// The commands whose first argument is a file name: the built-in file
// commands, and those a program marks. Process-wide, as the names are.
static std::vector<std::string>& FileCommands()
{
    static std::vector<std::string> commands = {
        "save", "load", "script.load", "script.save", "script.run",
        "console.history.load", "console.history.save",
        "console.settings.load", "console.settings.save", "condump",
    };
    return commands;
}

// The commands whose every argument is a file name.
static std::vector<std::string>& FilesCommands()
{
    static std::vector<std::string> commands;
    return commands;
}

void DropConsole::MarkFilesCommand(const std::string& command)
{
    std::vector<std::string>& commands = FilesCommands();
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
        commands.push_back(command);
}

void DropConsole::MarkFileCommand(const std::string& command)
{
    std::vector<std::string>& commands = FileCommands();
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
        commands.push_back(command);
}

// Where the partial file name starts when the line is a file command, a
// blank and the partial name (the command's first argument, or for a
// command of file names its last); npos otherwise.
static size_t FileNameStart(const std::string& line)
{
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string::npos;
    const size_t blank = line.find(' ', start);
    if (blank == std::string::npos)
        return std::string::npos;
    const std::vector<std::string>& files = FilesCommands();
    if (std::find(files.begin(), files.end(), line.substr(start, blank - start)) != files.end())
        return line.rfind(' ') + 1;
    if (line.find(' ', blank + 1) != std::string::npos)
        return std::string::npos;
    const std::vector<std::string>& commands = FileCommands();
    if (std::find(commands.begin(), commands.end(), line.substr(start, blank - start)) == commands.end())
        return std::string::npos;
    return blank + 1;
}

// The entries of the partial name's folder (the working directory when it
// names none) that start with its last part, sorted, each as the partial
// name would continue into it: a folder ends in '/', so that Tab goes on
// inside it. Hidden entries only for a last part that starts with '.';
// names with blanks are left out, as no command can take them.
static std::vector<std::string> FilesStartingWith(const std::string& partial)
{
    std::vector<std::string> names;
    const size_t slash = partial.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : partial.substr(0, slash + 1);
    const std::string start = partial.substr(folder.size());
    DIR* const dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const bool hidden = !start.empty() && start[0] == '.';
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if ((name[0] == '.' && !hidden) || name == "." || name == ".." ||
            name.compare(0, start.size(), start) != 0 || name.find(' ') != std::string::npos)
            continue;
        struct stat info;
        const bool isFolder = stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        names.push_back(folder + name + (isFolder ? "/" : ""));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// True when the line asks for a file name; the line then has its partial
// name completed (one candidate), extended and listed (several) or left
// as it is (none).
static bool CompleteFileName(DropConsole& console)
{
    std::string& line = console.lineLeft;
    const size_t start = FileNameStart(line);
    if (start == std::string::npos)
        return false;
    const std::string partial = line.substr(start);
    const std::vector<std::string> names = FilesStartingWith(partial);
    if (names.empty())
        return true;

    // Sorted names: the first and the last bound the common prefix.
    const std::string& first = names.front();
    const std::string& last = names.back();
    size_t common = 0;
    while (common < first.size() && common < last.size() && first[common] == last[common])
        ++common;
    line.replace(start, std::string::npos, first, 0, names.size() == 1 ? first.size() : common);
    if (names.size() == 1)
        return true;

    // Listed without the folder they share, as a shell lists them.
    const size_t folder = partial.rfind('/') + 1; // 0 without a folder
    std::vector<CompletionEntry> entries;
    entries.reserve(names.size());
    for (const std::string& name : names)
        entries.push_back(CompletionEntry{name.substr(folder), false});
    PrintListing(console, entries);
    return true;
}

void DropConsole::TabComplete()
{
    CheckInit();
    if (CompleteFileName(*this))
        return;
    Trim(lineLeft);
    ConsoleVars::Trie& trie = GetTrie();
    TrieNode* const node = trie.FindSubStr(lineLeft);

    // Aliases that begin with the line are candidates too, as leaves of their
    // own that point at the alias command's record: they list with the commands.
    std::deque<TrieNode> aliasLeaves;
    const TrieNode* const aliasCommand = trie.Find("alias");
    for (auto it = aliases.lower_bound(lineLeft);
         it != aliases.end() && it->first.compare(0, lineLeft.size(), lineLeft) == 0; ++it) {
        aliasLeaves.emplace_back(it->first);
        aliasLeaves.back().data = aliasCommand ? aliasCommand->data : nullptr;
    }
    if (!node && aliasLeaves.empty())
        return;

    // A whole name: a variable shows its value, a command stays as it is.
    if (node && (node->kind == ConsoleVars::Leaf || node->children.empty())) {
        const TrieNode* const leaf = trie.Find(lineLeft);
        if (leaf && !IsCommand(leaf))
            lineLeft += " = " + RecordOf(leaf)->ValueText();
        return;
    }

    std::vector<TrieNode*> leaves = trie.CollectLeaves(node);
    for (TrieNode& alias : aliasLeaves)
        leaves.push_back(&alias);
    if (leaves.empty())
        return;
    if (leaves.size() == 1) {
        lineRight.clear();
        lineLeft = leaves[0]->key;
        return;
    }

    const std::vector<CompletionEntry> entries = GroupCandidates(leaves);
    PrintListing(*this, entries);

    // Extend the line by what every candidate shares (sorted by
    // GroupCandidates: the first and the last bound it).
    const std::string& first = leaves.front()->key;
    const std::string& last = leaves.back()->key;
    size_t common = lineLeft.size();
    while (common < first.size() && common < last.size() && first[common] == last[common])
        ++common;
    lineLeft = first.substr(0, common);
}
