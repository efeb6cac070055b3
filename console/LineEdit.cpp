// Line editing while the console is open.
//
//   SpecialFunc, KeyboardFunc   the two key entry points
//   Cursor*                     cursor moves between lineLeft and lineRight
//   HistoryBack/Forward         browsing the Command lines of the buffer
//   GetHistory                  the text at the current history position
//   Scroll*                     scroll-back by row and by page
//   TabComplete                 name completion and the grouped listing
#include "console/DropConsole.h"
#include "console/GLFont.h"

#include <algorithm>

using ConsoleVars::GetTrie;
using ConsoleVars::IsCommand;
using ConsoleVars::RecordOf;
using ConsoleVars::TrieNode;

static int Modifiers(int (*getModifiers)())
{
    return getModifiers ? getModifiers() : 0;
}

// Modifier states are compared as whole values: Shift+Ctrl is neither Shift
// nor Ctrl and edits like no modifier at all.
void DropConsole::SpecialFunc(int key)
{
    if (!bIsOpen)
        return;
    CheckInit();
    const int modifiers = Modifiers(getModifiers);
    if (modifiers == MOD_SHIFT) {
        if (key == KEY_UP)
            ScrollUpLine();
        else if (key == KEY_DOWN)
            ScrollDownLine();
        return;
    }
    if (modifiers == MOD_CTRL || modifiers == MOD_ALT)
        return;

    switch (key) {
    case KEY_LEFT: CursorLeft(); break;
    case KEY_UP: HistoryBack(); break;
    case KEY_RIGHT: CursorRight(); break;
    case KEY_DOWN: HistoryForward(); break;
    case KEY_PAGE_UP: ScrollUpPage(); break;
    case KEY_PAGE_DOWN: ScrollDownPage(); break;
    case KEY_HOME: CursorToStart(); break;
    case KEY_END: CursorToEnd(); break;
    default: break;
    }
}

void DropConsole::KeyboardFunc(unsigned char key)
{
    if (!bIsOpen)
        return;
    CheckInit();
    const int modifiers = Modifiers(getModifiers);
    if (modifiers == MOD_CTRL) {
        if (key == 1) // Ctrl+A
            CursorToStart();
        else if (key == 5) // Ctrl+E
            CursorToEnd();
        return;
    }
    if (modifiers == MOD_ALT)
        return;

    switch (key) {
    case 8: // backspace
        if (!lineLeft.empty())
            lineLeft.erase(lineLeft.size() - 1);
        break;
    case 9: // tab
        TabComplete();
        break;
    case 13: // Enter
        ExecuteCommandLine(true);
        lineLeft.clear();
        lineRight.clear();
        nHistoryIndex = 0;
        nScrollPixels = 0;
        break;
    case 127: // delete
        if (!lineRight.empty())
            lineRight.erase(0, 1);
        break;
    default:
        lineLeft += (char)key;
        nHistoryIndex = 0;
        nScrollPixels = 0;
        break;
    }
}

void DropConsole::CursorLeft()
{
    if (!bIsOpen)
        return;
    CheckInit();
    if (lineLeft.empty())
        return;
    lineRight.insert(lineRight.begin(), lineLeft.back());
    lineLeft.erase(lineLeft.size() - 1);
}

void DropConsole::CursorRight()
{
    if (!bIsOpen)
        return;
    CheckInit();
    if (lineRight.empty())
        return;
    lineLeft += lineRight[0];
    lineRight.erase(0, 1);
}

void DropConsole::CursorToStart()
{
    if (!bIsOpen)
        return;
    CheckInit();
    lineRight = lineLeft + lineRight;
    lineLeft.clear();
}

void DropConsole::CursorToEnd()
{
    if (!bIsOpen)
        return;
    CheckInit();
    lineLeft += lineRight;
    lineRight.clear();
}

// Position n is the n-th newest Command line; past the oldest the position
// is pulled back to the number of commands and the line is kept.
std::string DropConsole::GetHistory()
{
    CheckInit();
    const int n = nHistoryIndex;
    if (n <= 0)
        return lineLeft + lineRight;
    int count = 0;
    for (const ConsoleLine& line : lines) {
        if (line.kind == Command && ++count == n)
            return line.text;
    }
    nHistoryIndex = count;
    return lineLeft + lineRight;
}

void DropConsole::HistoryBack()
{
    CheckInit();
    if (nHistoryIndex <= 0)
        savedLine = lineLeft + lineRight;
    ++nHistoryIndex;
    lineLeft = GetHistory();
    lineRight.clear();
}

void DropConsole::HistoryForward()
{
    CheckInit();
    if (nHistoryIndex <= 0)
        return;
    --nHistoryIndex;
    lineLeft = nHistoryIndex == 0 ? savedLine : GetHistory();
    lineRight.clear();
}

void DropConsole::ScrollUpLine()
{
    if (!bIsOpen)
        return;
    CheckInit();
    nScrollPixels += nLineSpacing + nLineHeight;
}

void DropConsole::ScrollDownLine()
{
    if (!bIsOpen)
        return;
    CheckInit();
    nScrollPixels = std::max(0, nScrollPixels - (nLineSpacing + nLineHeight));
}

// One page is the open console's height less two text rows.
static int PageStep(const DropConsole& console)
{
    const int charHeight = console.pFont ? console.pFont->nCharHeight : 0;
    return (int)(console.viewport[3] * console.fOverlayPercent - 2 * charHeight);
}

void DropConsole::ScrollUpPage()
{
    if (!bIsOpen)
        return;
    CheckInit();
    nScrollPixels += PageStep(*this);
}

void DropConsole::ScrollDownPage()
{
    if (!bIsOpen)
        return;
    CheckInit();
    nScrollPixels = std::max(0, nScrollPixels - PageStep(*this));
}

// ---------------------------------------------------------------------------
// Tab completion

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

void DropConsole::TabComplete()
{
    CheckInit();
    Trim(lineLeft);
    ConsoleVars::Trie& trie = GetTrie();
    TrieNode* const node = trie.FindSubStr(lineLeft);
    if (!node)
        return;

    // A whole name: a variable shows its value, a command stays as it is.
    if (node->kind == ConsoleVars::Leaf || node->children.empty()) {
        const TrieNode* const leaf = trie.Find(lineLeft);
        if (leaf && !IsCommand(leaf))
            lineLeft += " = " + RecordOf(leaf)->ValueText();
        return;
    }

    std::vector<TrieNode*> leaves = trie.CollectLeaves(node);
    if (leaves.empty())
        return;
    if (leaves.size() == 1) {
        lineRight.clear();
        lineLeft = leaves[0]->key;
        return;
    }

    const std::vector<CompletionEntry> entries = GroupCandidates(leaves);
    PrintListing(*this, entries);

    // Extend the line along the chain of single-child nodes: every candidate
    // shares those characters.
    size_t extension = 0;
    for (const TrieNode* at = node; at->children.size() == 1; at = at->children.front())
        ++extension;
    lineLeft = entries[0].text.substr(0, lineLeft.size() + extension);
}
