// Reverse search of the command history (Ctrl+R), as in readline.
//
//   ReverseSearch    start a search, or find the next older match
//   FindMatch        the newest command from a position on that contains the query
//   EndSearch        keep the match on the line; CancelSearch: restore the line
//   SearchTakesKey   a key's action while searching (KeyDispatch.cpp asks)
//
// While searching, the line (lineLeft, the cursor after it) holds the match,
// so that ending the search only has to stop searching; the input row shows
// the query and the match instead of the line (ConsoleRender.cpp).
#include "console/KeyDispatch.h"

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

// The search's own keys are typed characters, Backspace, Escape, Ctrl+R and
// Ctrl+G. Keys that scroll the log or do nothing leave it running; every
// other key ends it and then acts on the match (Enter runs it, a cursor key
// moves in it).
bool SearchTakesKey(DropConsole& con, KeyAction action, unsigned char c)
{
    switch (action) {
    case KeyAction::ReverseSearch:
        con.ReverseSearch();
        return true;
    case KeyAction::CancelSearch:
        con.CancelSearch();
        return true;
    case KeyAction::Backspace:
        if (!con.searchQuery.empty()) {
            con.searchQuery.erase(con.searchQuery.size() - 1);
            SearchFromNewest(con);
        }
        return true;
    case KeyAction::Type:
        if (c == 27) { // Escape only ends the search
            con.EndSearch();
            return true;
        }
        if (c < 32) // other control characters are typed on the match
            break;
        con.searchQuery += (char)c;
        SearchFromNewest(con);
        return true;
    case KeyAction::Nothing:
    case KeyAction::ScrollUpLine:
    case KeyAction::ScrollDownLine:
    case KeyAction::ScrollUpPage:
    case KeyAction::ScrollDownPage:
        return false;
    default:
        break;
    }
    con.EndSearch();
    return false;
}
