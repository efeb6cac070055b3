// Reverse search of the command history (Ctrl+R), as in readline.
//
//   ReverseSearch    start a search, or find the next older match
//   FindMatch        the newest command from a position on that contains the query
//   EndSearch        keep the match on the line; CancelSearch: restore the line
//   SearchKeyboard   typed characters, Backspace, Enter, Escape, Ctrl keys
//   SearchSpecial    navigation keys
//
// While searching, the line (lineLeft, the cursor after it) holds the match,
// so that ending the search only has to stop searching; the input row shows
// the query and the match instead of the line (ConsoleRender.cpp).
#include "console/DropConsole.h"

// The newest Command at history position from or older (1: the newest) that
// contains the query; with skipShown, one that also differs from the line
// shown, so that repeats of one command do not look like a search standing
// still. Without one the search fails and the last match stays.
static void FindMatch(DropConsole& con, int from, bool skipShown)
{
    int position = 0;
    for (const ConsoleLine& line : con.lines) {
        if (line.kind != Command || ++position < from)
            continue;
        if (skipShown && line.text == con.lineLeft)
            continue;
        if (line.text.find(con.searchQuery) != std::string::npos) {
            con.nSearchIndex = position;
            con.lineLeft = line.text;
            con.bSearchFailed = false;
            return;
        }
    }
    con.bSearchFailed = true;
}

// A new query searches again from the newest command; an empty one shows the
// line as it was before Ctrl+R, as at the start.
static void SearchFromNewest(DropConsole& con)
{
    if (con.searchQuery.empty()) {
        con.lineLeft = con.searchSavedLeft + con.searchSavedRight;
        con.nSearchIndex = 0;
        con.bSearchFailed = false;
        return;
    }
    FindMatch(con, 1, false);
}

// Until something is found the line before Ctrl+R stands as the match.
void DropConsole::ReverseSearch()
{
    if (bSearching) {
        FindMatch(*this, nSearchIndex + 1, true);
        return;
    }
    bSearching = true;
    bSearchFailed = false;
    nSearchIndex = 0;
    searchQuery.clear();
    searchSavedLeft = lineLeft;
    searchSavedRight = lineRight;
    lineLeft += lineRight;
    lineRight.clear();
}

// The match becomes the line being edited.
void DropConsole::EndSearch()
{
    bSearching = false;
    nHistoryIndex = 0;
}

void DropConsole::CancelSearch()
{
    bSearching = false;
    lineLeft = searchSavedLeft;
    lineRight = searchSavedRight;
}

bool DropConsole::SearchKeyboard(unsigned char key, int modifiers)
{
    if (modifiers == MOD_ALT)
        return true; // Alt keys do nothing in the console
    if (modifiers == MOD_CTRL) {
        if (key == 18) { // Ctrl+R
            ReverseSearch();
            return true;
        }
        if (key == 7) { // Ctrl+G
            CancelSearch();
            return true;
        }
        EndSearch(); // Ctrl+A, Ctrl+E and the rest act on the match
        return false;
    }
    switch (key) {
    case 8: // backspace
        if (!searchQuery.empty()) {
            searchQuery.erase(searchQuery.size() - 1);
            SearchFromNewest(*this);
        }
        return true;
    case 27: // Escape only ends the search
        EndSearch();
        return true;
    default:
        if (key < 32 || key == 127) { // Enter, Tab, Delete: on the match
            EndSearch();
            return false;
        }
        searchQuery += (char)key;
        SearchFromNewest(*this);
        return true;
    }
}

// Keys that move in or edit the line end the search and then act on the
// match; scrolling the log, Alt and keys without an action leave it running.
void DropConsole::SearchSpecial(int key, int modifiers)
{
    bool edits;
    if (modifiers == MOD_SHIFT)
        edits = key == KEY_INSERT;
    else if (modifiers == MOD_CTRL)
        edits = key == KEY_LEFT || key == KEY_RIGHT;
    else if (modifiers == MOD_ALT)
        edits = false;
    else
        edits = key == KEY_LEFT || key == KEY_RIGHT || key == KEY_UP || key == KEY_DOWN ||
                key == KEY_HOME || key == KEY_END;
    if (edits)
        EndSearch();
}
