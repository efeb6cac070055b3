// Notify lines: which of the newest lines show over the scene while the
// console is closed, their settings, and their drawing.
//
//   NotifyLines::Add, NotifyLines::Visible
//   RegisterNotifySettings   console.notify.lines, console.notify.time
//   DrawNotifyLines          the visible lines at the top-left, oldest on top, drawn
//                            filled (quads from the glyph texture) whatever the scene's state
#include "console/Notify.h"

#include "console/Builtins.h"
#include "console/DropConsole.h"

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
        // Bounded: every line kept is drawn each frame while closed.
        RegisterCVar<int>("console.notify.lines", 3, 0, 32, "Newest lines shown over the scene while the console is closed (0: none)");
        RegisterCVar<float>("console.notify.time", 3.0f, 0.0f, 60.0f, "Seconds a line stays shown over the scene");
    }
    console.notify.maxLines = &ConsoleVars::CVarValue<int>("console.notify.lines");
    console.notify.seconds = &ConsoleVars::CVarValue<float>("console.notify.time");
}

void DrawNotifyLines(DropConsole& con)
{
    const int count = con.notify.Visible(Stopwatch::Now());
    if (count == 0)
        return;
    const int step = con.nLineHeight + con.nLineSpacing;
    const std::deque<NotifyLine>& lines = con.notify.lines;
    const int first = (int)lines.size() - count;
    for (int i = 0; i < count; i++) {
        const NotifyLine& line = lines[first + i];
        con.DrawScreenText(con.nLeftMargin, con.nVertMargin + i * step, line.text.c_str(),
                           LineColor(con, line.kind));
    }
}
