// Notify lines: which of the newest lines show over the scene while the
// console is closed, their settings, and their drawing.
//
//   NotifyLines::Add, NotifyLines::Visible
//   RegisterNotifySettings   console.notify.lines, console.notify.time
//   DrawNotifyLines          the visible lines at the top-left, oldest on top
#include "console/Notify.h"

#include "console/DropConsole.h"
#include "console/GLFont.h"

#include <GL/gl.h>

using ConsoleVars::GLColor;
using ConsoleVars::RegisterCVar;

void NotifyLines::Add(const std::string& text, int kind, double now)
{
    const int keep = maxLines ? *maxLines : 0;
    if (keep <= 0) {
        lines.clear();
        return;
    }
    lines.push_back(NotifyLine{text, kind, now});
    while ((int)lines.size() > keep)
        lines.pop_front();
}

int NotifyLines::Visible(double now) const
{
    if (!maxLines || !seconds || *maxLines <= 0)
        return 0;
    const int size = (int)lines.size();
    const int most = size < *maxLines ? size : *maxLines;
    int count = 0;
    while (count < most && now - lines[size - 1 - count].time < *seconds)
        count++;
    return count;
}

// Registered once per process, after every name the program registered
// before the console's first use; each Init takes the references again.
void RegisterNotifySettings(DropConsole& console)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterCVar<int>("console.notify.lines", 3, "Newest lines shown over the scene while the console is closed (0: none)");
        RegisterCVar<float>("console.notify.time", 3.0f, "Seconds a line stays shown over the scene");
    }
    console.notify.maxLines = &ConsoleVars::CVarValue<int>("console.notify.lines");
    console.notify.seconds = &ConsoleVars::CVarValue<float>("console.notify.time");
}

static const GLColor& NotifyColor(const DropConsole& con, int kind)
{
    switch (kind) {
    case Function: return con.functionColor;
    case Error: return con.errorColor;
    case ::Help: return con.helpColor;
    default: return con.logColor; // Log, Command and anything else
    }
}

// Text whose glyph cells start at (x, y), pixels from the viewport's top-left,
// in the console's font. Bitmap glyphs ignore the polygon mode, so they stay
// filled over a wireframe scene.
static void DrawNotifyText(DropConsole& con, int x, int y, const char* text, const GLColor& color)
{
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    // The current colour is put back by hand: Mesa's pop of GL_CURRENT_BIT
    // left it at the text's colour here.
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIST_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glColor3f(color.r, color.g, color.b);
    // A glyph's cell is 14 rows with its origin 3 above the bottom, so the
    // cell's top row is 10 above the origin; PrintAtWindow draws at (x - 1, y - 1).
    const int originY = view[1] + view[3] - 1 - y - 10;
    const int columns = con.TextColumns();
    con.pFont->PrintAtWindow(view[0] + x + 1, originY + 1, "%.*s", columns, text);
    glPopAttrib();
    glColor4fv(colour);
}

void DrawNotifyLines(DropConsole& con)
{
    const int count = con.notify.Visible(Stopwatch::Now());
    if (count == 0 || !con.pFont)
        return;
    const int step = con.nLineHeight + con.nLineSpacing;
    const std::deque<NotifyLine>& lines = con.notify.lines;
    const int first = (int)lines.size() - count;
    for (int i = 0; i < count; i++) {
        const NotifyLine& line = lines[first + i];
        DrawNotifyText(con, con.nLeftMargin, con.nVertMargin + i * step, line.text.c_str(),
                       NotifyColor(con, line.kind));
    }
}
