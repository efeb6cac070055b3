// Scroll-back of the open console's log, and clearing it.
//
//   ScrollUpLine, ScrollDownLine   a row (Shift+Up, Shift+Down)
//   ScrollUpPage, ScrollDownPage   a page (Page Up, Page Down)
//   ScrollWheel                    three rows a notch
//   ClearLog                       Ctrl+L
#include "console/DropConsole.h"
#include "console/GLFont.h"

#include <algorithm>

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

void DropConsole::ScrollWheel(int notches)
{
    if (!bIsOpen)
        return;
    CheckInit();
    nScrollPixels = std::max(0, nScrollPixels + notches * 3 * (nLineSpacing + nLineHeight));
}

// Command lines are not displayed: they are the history, which stays.
void DropConsole::ClearLog()
{
    if (!bIsOpen)
        return;
    CheckInit();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const ConsoleLine& line) { return line.display; }),
                lines.end());
    nScrollPixels = 0;
}
