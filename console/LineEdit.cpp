// Editing the command line while the console is open.
//
//   Cursor*                     cursor moves between lineLeft and lineRight
//   Word*, Kill*, Yank          words and the kill buffer (Ctrl+W, U, K, Y)
//   TypeCharacter, Backspace, DeleteCharacter, RunLine
//   Paste, PasteText            clipboard text typed in, line breaks run lines
//   HistoryBack/Forward         browsing the Command lines of the buffer
//   GetHistory                  the text at the current history position
#include "console/KeyDispatch.h"

#include <algorithm>
#include <cstring>

// A word is a run of letters, digits and underscores.
static bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where the word before the end of text starts, past the non-word
// characters between.
static size_t WordStartBefore(const std::string& text)
{
    size_t i = text.size();
    while (i > 0 && !IsWordChar(text[i - 1]))
        --i;
    while (i > 0 && IsWordChar(text[i - 1]))
        --i;
    return i;
}

// Where the word after the start of text ends.
static size_t WordEndAfter(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && !IsWordChar(text[i]))
        ++i;
    while (i < text.size() && IsWordChar(text[i]))
        ++i;
    return i;
}

void WordLeft(DropConsole& con)
{
    const size_t start = WordStartBefore(con.lineLeft);
    con.lineRight.insert(0, con.lineLeft, start, std::string::npos);
    con.lineLeft.erase(start);
}

void WordRight(DropConsole& con)
{
    const size_t end = WordEndAfter(con.lineRight);
    con.lineLeft.append(con.lineRight, 0, end);
    con.lineRight.erase(0, end);
}

// Deleting nothing keeps what the buffer held, as readline does.
static void Kill(DropConsole& con, const std::string& text)
{
    if (!text.empty())
        con.killBuffer = text;
}

void KillWordBack(DropConsole& con)
{
    const size_t start = WordStartBefore(con.lineLeft);
    Kill(con, con.lineLeft.substr(start));
    con.lineLeft.erase(start);
}

void KillToStart(DropConsole& con)
{
    Kill(con, con.lineLeft);
    con.lineLeft.clear();
}

void KillToEnd(DropConsole& con)
{
    Kill(con, con.lineRight);
    con.lineRight.clear();
}

// Text put in at the cursor is an edit like typing: the history position and
// the scroll-back go back to the line being edited.
static void Inserted(DropConsole& con)
{
    con.nHistoryIndex = 0;
    con.nScrollPixels = 0;
}

void Yank(DropConsole& con)
{
    con.lineLeft += con.killBuffer;
    Inserted(con);
}

void RunLine(DropConsole& con)
{
    con.ExecuteCommandLine(true);
    con.lineLeft.clear();
    con.lineRight.clear();
    Inserted(con);
}

void TypeCharacter(DropConsole& con, unsigned char c)
{
    con.lineLeft += (char)c;
    Inserted(con);
}

void Backspace(DropConsole& con)
{
    if (!con.lineLeft.empty())
        con.lineLeft.erase(con.lineLeft.size() - 1);
}

void DeleteCharacter(DropConsole& con)
{
    if (!con.lineRight.empty())
        con.lineRight.erase(0, 1);
}

void DropConsole::Paste()
{
    if (!bIsOpen || !getClipboardText)
        return;
    const char* const text = getClipboardText(clipboardUserData);
    if (text)
        PasteText(std::string(text, strnlen(text, kMaxPasteBytes)));
}

// CR LF, a lone CR and LF each make one line break.
void DropConsole::PasteText(const std::string& text)
{
    if (!bIsOpen || text.empty())
        return;
    CheckInit();
    const size_t n = std::min(text.size(), kMaxPasteBytes);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r')
            RunLine(*this);
        else if (c == '\t')
            lineLeft += ' ';
        else if (c >= 32 && c != 127)
            lineLeft += (char)c;
    }
    Inserted(*this);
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

