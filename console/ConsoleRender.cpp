// Console drawing: the open/close animation and the band drawn over the scene.
//
//   ToggleConsole   open a closed console or close an open one, animated
//   ConsoleHeight   the band's current height in pixels
//   RenderConsole   background, input row with blinking cursor, log rows
//
// The frame path allocates nothing: text is drawn straight from the line
// buffers with "%s"-style formats, so user text is never a format.
#include "console/DropConsole.h"

#include <GL/gl.h>
#include <cstring>

void DropConsole::ToggleConsole()
{
    CheckInit();
    bIsOpen = !bIsOpen;
    bIsAnimating = true;
    animTimer.Reset();
}

float DropConsole::ConsoleHeight()
{
    const float full = fOverlayPercent * (float)viewport[3];
    float height = full;
    const double t = animTimer.Elapsed();
    if (t > fAnimTime) {
        bIsAnimating = false;
        height = bIsOpen ? full : 0.0f;
    }
    if (bIsAnimating) {
        const double t2 = animTimer.Elapsed();
        const double part = t2 / fAnimTime;
        height = (float)(bIsOpen ? part * viewport[3] * fOverlayPercent
                                 : (1.0 - part) * viewport[3] * fOverlayPercent);
    }
    // The second timer read can pass the end of the animation, and a zero
    // animation time read at the very instant of the toggle gives no number:
    // keep the band between closed and fully open.
    if (!(height >= 0.0f))
        height = 0.0f;
    if (height > full && full >= 0.0f)
        height = full;
    return height;
}

static void SetColor(const ConsoleVars::GLColor& color)
{
    glColor3f(color.r, color.g, color.b);
}

// The input row: "> " and the line left of the cursor, then the cursor in the
// column after it, then the line right of the cursor from that same column.
// Blank glyphs draw nothing, so the three texts overlay cleanly.
// While searching the row shows the query and the match, the cursor after it.
static void DrawInputRow(DropConsole& con, int y, char cursor)
{
    const int x = con.nLeftMargin;
    if (con.bSearching) {
        const char* const prompt =
            con.bSearchFailed ? "(failed reverse-i-search)'" : "(reverse-i-search)'";
        const int width = (int)(strlen(prompt) + con.searchQuery.size() + 3 + con.lineLeft.size());
        con.pFont->PrintAtWindow(x, y, "%s%s': %s", prompt, con.searchQuery.c_str(),
                                 con.lineLeft.c_str());
        con.pFont->PrintAtWindow(x, y, "%*s%c", width, "", cursor);
        return;
    }
    const int left = (int)con.lineLeft.size();
    con.pFont->PrintAtWindow(x, y, "> %s", con.lineLeft.c_str());
    con.pFont->PrintAtWindow(x, y, "> %*s%c", left, "", cursor);
    con.pFont->PrintAtWindow(x, y, "> %*s%s", left, "", con.lineRight.c_str());
}

static const ConsoleVars::GLColor& LineColor(const DropConsole& con, LineKind kind)
{
    switch (kind) {
    case Function: return con.functionColor;
    case Error: return con.errorColor;
    case ::Help: return con.helpColor;
    default: return con.logColor; // Log, Command and anything else
    }
}

static char CursorChar(DropConsole& con)
{
    const double t = con.blinkTimer.Elapsed();
    const double period = 1.0 / con.fBlinkRate; // rate 0: never blinks
    if (t > period) {
        con.blinkTimer.Reset();
        return '_';
    }
    return t <= period / 2 ? '_' : ' ';
}

// Text inside a band of height H: the input row at the bottom, the log lines
// stacked upwards from the newest, long lines wrapped over several rows.
static void DrawText(DropConsole& con, int H)
{
    const int W = con.viewport[2];
    const int Hv = con.viewport[3];
    if (H - con.nVertMargin < 0)
        return;
    glScissor(1, Hv - H + 1, W, H - con.nVertMargin);
    glEnable(GL_SCISSOR_TEST);

    const int step = con.nLineSpacing + con.nLineHeight;
    int rows = H / con.nLineHeight + con.nScrollPixels / con.nLineHeight;
    const int y0 = Hv - H + con.nVertMargin - 1;

    const char cursor = CursorChar(con);
    SetColor(con.commandColor);
    DrawInputRow(con, y0 - con.nScrollPixels, cursor);

    // Wrap at the columns that fit in the window, so no row runs off its edge.
    const int w = con.TextColumns();
    const int x = con.nLeftMargin;
    const int count = (int)con.lines.size();
    int y = y0 + step;
    int drawn = 0;
    for (int i = 1; i < rows && w > 0; i++) {
        if (drawn >= con.nMaxLines)
            continue;
        if (i - 1 >= count)
            break;
        const ConsoleLine& line = con.lines[i - 1];
        if (!line.display) {
            rows++; // hidden lines take no row
            continue;
        }
        SetColor(LineColor(con, line.kind));
        const char* text = line.text.c_str();
        const int length = (int)line.text.size();
        const int n = length / w;
        drawn += n + 1;
        // The last chunk goes on the lowest row, the first on the highest.
        for (int k = n; k >= 0; k--) {
            if (k < n) {
                rows--;
                y += step;
            }
            const int chunkStart = k * w;
            const int chunkEnd = chunkStart + w < length ? chunkStart + w : length;
            int p = chunkStart;
            while (p < chunkEnd && text[p] == ' ')
                p++;
            if (p < chunkEnd)
                con.pFont->PrintAtRaster(x, y - con.nScrollPixels, "%.*s", w, text + p);
        }
        y += step;
    }
    glDisable(GL_SCISSOR_TEST);
}

void DropConsole::RenderConsole()
{
    CheckInit();
    if (!bIsOpen && !bIsAnimating)
        return;

    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_VIEWPORT, viewport); // follows a resized window
    const int W = viewport[2];
    const int Hv = viewport[3];
    glDisable(GL_DEPTH_TEST);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, W, 0, Hv, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(0, 0, 0);

    const int H = (int)ConsoleHeight();
    glScissor(1, Hv - H, W, Hv);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    // The quad covers the whole viewport; the scissor box keeps it to the band.
    glBegin(GL_QUADS);
    glColor4f(consoleColor.r, consoleColor.g, consoleColor.b, consoleColor.a);
    glNormal3f(0, 0, 1);
    glVertex2f(0, 0);
    glVertex2f(0, (float)(Hv - 1));
    glVertex2f((float)(W - 1), (float)(Hv - 1));
    glVertex2f((float)(W - 1), 0);
    glEnd();

    DrawText(*this, (int)ConsoleHeight());

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
