// The cases every picture of the open console is checked over: a varied
// log, and the settings and states that move its pixels (scroll-back, a
// half-open or sliding band, colours, margins, spacing, the row limit, a
// long input line with the cursor inside, characters without a glyph,
// reverse search). Shared by the tests that hold a picture to another.
#pragma once

#include "tests/console/render_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace render_test {

// The window's pixels, RGB bottom row first (read as RGBA, the one format
// every context reads, ES included).
inline std::vector<unsigned char> Picture()
{
    std::vector<unsigned char> rgba(kWidth * kHeight * 4), rgb(kWidth * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int i = 0; i < kWidth * kHeight; i++)
        for (int c = 0; c < 3; c++)
            rgb[3 * i + c] = rgba[4 * i + c];
    return rgb;
}

// Pixels that differ between the two pictures.
inline int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

inline std::string Text(int count, int seed)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += (char)(' ' + (i * 7 + seed) % 95);
    return text;
}

// A log of every kind of line: short and wrapped, hidden ones, lines of
// blanks, characters the font has no glyph for.
inline void FillVariedLog(DropConsole& con)
{
    const LineKind kinds[] = {Log, Command, Function, Error, Help};
    con.lines.clear();
    for (int i = 0; i < 80; i++) {
        const LineKind kind = kinds[i % 5];
        switch (i % 7) {
        case 0: con.AddLine(Text(300, i), kind, true); break;
        case 1: con.AddLine("help text " + std::to_string(i), kind, true); break;
        case 2: con.AddLine("hidden " + std::to_string(i), kind, false); break;
        case 3: con.AddLine(std::string(127, 'x') + "   " + Text(140, i), kind, true); break;
        case 4: con.AddLine(std::string(40, ' '), kind, true); break;
        case 5: con.AddLine("esc \x1b and \xe9 and \x7f end", kind, true); break;
        default: con.AddLine(Text(60 + i, i), kind, true); break;
        }
    }
    con.lineLeft = "terrain.generate 12";
    con.lineRight = " 34";
}

// Band opened `part` of the way: a long animation time holds the height.
inline void OpenPart(DropConsole& con, double part)
{
    OpenConsole();
    con.ToggleConsole(); // closing
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight();
    con.ToggleConsole(); // opening
    con.fAnimTime = 1e6f;
    AgeTimer(con.animTimer, part * 1e6);
}

inline void Defaults(DropConsole& con)
{
    con.fAnimTime = 0.1f;
    con.nScrollPixels = 0;
    con.nLineSpacing = 2;
    con.nLeftMargin = 5;
    con.nVertMargin = 8;
    con.nMaxLines = 200;
    con.fBlinkRate = 4.0f;
    con.bSearching = false;
    con.bSearchFailed = false;
}

struct PictureCase {
    const char* name;
    std::function<void(DropConsole&)> set; // after Defaults, OpenConsole and FillVariedLog
};

inline std::vector<PictureCase> PictureCases()
{
    static const ConsoleVars::GLColor odd[] = {
        {0.5f, 0.25f, 0.75f, 1.0f}, {0.1f, 0.9f, 0.33f, 1.0f},
        {1.0f, 0.0f, 0.2f, 0.5f}, {0.0f, 0.6f, 1.0f, 1.0f}};
    return {
        {"varied log, open", [](DropConsole&) {}},
        {"empty log", [](DropConsole& c) { c.lines.clear(); }},
        {"scrolled back three rows", [](DropConsole& c) { c.nScrollPixels = 3 * kRowStep; }},
        {"scrolled back far", [](DropConsole& c) { c.nScrollPixels = 700; }},
        {"half open", [](DropConsole& c) { OpenPart(c, 0.5); }},
        {"a sliver open", [](DropConsole& c) { OpenPart(c, 0.03); }},
        {"almost open, scrolled", [](DropConsole& c) { OpenPart(c, 0.93); c.nScrollPixels = 40; }},
        {"changed colours",
         [](DropConsole& c) {
             c.logColor = odd[0];
             c.functionColor = odd[1];
             c.errorColor = odd[2];
             c.helpColor = odd[3];
             c.commandColor = odd[1];
         }},
        {"margins", [](DropConsole& c) { c.nLeftMargin = 17; c.nVertMargin = 20; }},
        {"no margins, half open", [](DropConsole& c) { c.nLeftMargin = 0; c.nVertMargin = 0; OpenPart(c, 0.5); }},
        {"negative left margin", [](DropConsole& c) { c.nLeftMargin = -3; }},
        {"rows overlap", [](DropConsole& c) { c.nLineSpacing = -6; }},
        {"rows overlap, half open", [](DropConsole& c) { c.nLineSpacing = -6; OpenPart(c, 0.4); }},
        {"wide spacing, half open", [](DropConsole& c) { c.nLineSpacing = 9; OpenPart(c, 0.6); }},
        {"row limit", [](DropConsole& c) { c.nMaxLines = 5; }},
        {"cursor inside a long input line",
         [](DropConsole& c) { c.lineLeft = Text(120, 3); c.lineRight = Text(30, 4); }},
        {"input line with characters without a glyph",
         [](DropConsole& c) { c.lineLeft = "a\x01\xe9z"; c.lineRight = "\x7f!"; }},
        {"reverse search",
         [](DropConsole& c) { c.bSearching = true; c.searchQuery = "gen"; c.lineLeft = "terrain.gen"; }},
        {"failed reverse search",
         [](DropConsole& c) { c.bSearching = true; c.bSearchFailed = true; c.searchQuery = "zz"; }},
    };
}

const Pixel kPictureScene = {90, 140, 60}; // not black: ink and band both show

// A whole frame over the scene: PictureCases' open console, notify lines over
// the closed one, screen text in a viewport away from the window's origin.
struct FrameCase {
    std::string name;
    std::function<void(DropConsole&)> set; // after Defaults, OpenConsole and FillVariedLog
    std::function<void(DropConsole&)> draw;
};

inline std::vector<FrameCase> FrameCases()
{
    const auto overScene = [](DropConsole& c) { DrawFrame(c, kPictureScene); };
    std::vector<FrameCase> cases;
    for (const PictureCase& c : PictureCases())
        cases.push_back({c.name, c.set, overScene});
    cases.push_back({"notify lines over the closed console",
                     [](DropConsole& c) {
                         c.bIsOpen = false;
                         c.bIsAnimating = false;
                         c.Printf("a log line");
                         c.PrintError("an error line");
                         c.PrintHelp("%s", Text(140, 5).c_str());
                     },
                     overScene});
    cases.push_back({"screen text in a viewport away from the origin", [](DropConsole&) {},
                     [](DropConsole& c) {
                         DrawFrame(c, kPictureScene);
                         glViewport(200, 100, 500, 400);
                         c.DrawScreenText(16, 7, "Fps: 60 \x01\xe9 ~|}", {0.25f, 1.0f, 0.5f, 1.0f});
                         c.DrawScreenText(-4, 390, Text(80, 9).c_str(), {1, 1, 1, 1});
                         glViewport(0, 0, kWidth, kHeight);
                     }});
    return cases;
}

// Sets a frame case up from the defaults, colours included (a case changes them).
inline void PrepareFrame(DropConsole& con, const FrameCase& c)
{
    Defaults(con);
    con.logColor = {1.0f, 1.0f, 64 / 255.0f, 1.0f};
    con.commandColor = {1.0f, 1.0f, 1.0f, 1.0f};
    con.functionColor = {64 / 255.0f, 1.0f, 64 / 255.0f, 1.0f};
    con.errorColor = {1.0f, 128 / 255.0f, 64 / 255.0f, 1.0f};
    con.helpColor = {110 / 255.0f, 130 / 255.0f, 200 / 255.0f, 1.0f};
    OpenConsole();
    FillVariedLog(con);
    c.set(con);
    HoldCursor(con, true);
}

} // namespace render_test
