// Notify lines: while the console is closed, the newest log lines are shown
// for a few seconds at the top-left over the scene (console.notify.lines of
// them, for console.notify.time seconds). Only lines added while the console
// is closed count; opening it forgets them (they stay in the log).
//
//   NotifyLines::Add      a line added to the log while closed
//   NotifyLines::Visible  how many of the newest lines show at a time
#pragma once

#include <deque>
#include <string>

struct NotifyLine {
    std::string text;
    int kind;    // the line's LineKind: its colour
    double time; // Stopwatch::Now() when it was added
};

struct NotifyLines {
    std::deque<NotifyLine> lines; // oldest first, at most the setting's count
    int* maxLines = nullptr;      // console.notify.lines (null: none shown)
    float* seconds = nullptr;     // console.notify.time

    void Add(const std::string& text, int kind, double now);
    void Clear() { lines.clear(); }
    // How many of the newest lines show at time `now`: those added less than
    // `seconds` ago, at most maxLines of them. They are the last `count`
    // entries of `lines`, oldest first.
    int Visible(double now) const;
};
