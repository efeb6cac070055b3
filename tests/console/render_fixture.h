// Console drawing checks: a 1024 x 768 window with one initialised console,
// frames drawn over a plain scene, and text read back from the pixels by
// matching each 8-pixel cell against the font's own glyphs.
#pragma once

#include "console/DropConsole.h"
#include "console/Font8x13.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace render_test {

const int kWidth = 1024;
const int kHeight = 768;
const int kBand = 576;         // 0.75 of the window
const int kInputY = 198;       // input row's glyph origin: a pixel left of and below the log rows' grid
const int kInputX = 4;
const int kFirstLogY = 213;    // newest log row: 199 + one row step of 14
const int kRowStep = 14;
const int kLogX = 5;

// Ink mask of one 8 x 14 glyph cell whose origin is (x, y); glyphs reach
// 3 pixels below their origin. Bright text on the dark band counts as ink.
typedef std::array<bool, 8 * 14> Cell;

inline Cell ReadCell(int x, int y)
{
    unsigned char rgb[14][8][3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y - 3, 8, 14, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    Cell cell;
    for (int r = 0; r < 14; r++)
        for (int c = 0; c < 8; c++)
            cell[r * 8 + c] = rgb[r][c][0] + rgb[r][c][1] + rgb[r][c][2] > 250;
    return cell;
}

// The font's glyphs for 32..126 as ink masks, from the glyph table itself
// (its pixels are held to freeglut's in font_freeglut_test.cpp).
inline std::vector<Cell>& Glyphs()
{
    static std::vector<Cell> glyphs;
    if (glyphs.empty())
        for (int c = 32; c < 127; c++) {
            const FontGlyph& g = *Font8x13Glyph(c);
            Cell cell = {};
            for (int r = 0; r < g.height; r++)
                for (int col = 0; col < g.width; col++)
                    cell[(r + 3 - g.yorig) * 8 + col + g.xorig] = GlyphInk(g, col, r);
            glyphs.push_back(cell);
        }
    return glyphs;
}

// The one console of the test process, initialised on the test window with
// its font built, buffer empty.
inline DropConsole& Console()
{
    static DropConsole* console = nullptr;
    if (!console) {
        EXPECT_TRUE(OpenTestWindow(kWidth, kHeight));
        console = new DropConsole(); // leaked: one console per process
        console->CheckInit();
        console->lines.clear();
    }
    return *console;
}

// Puts the animation timer `seconds` into the past.
inline void AgeTimer(Stopwatch& timer, double seconds)
{
    timer.Reset();
    timer.start -= seconds;
}

// Keeps the cursor shown or blank however long a frame takes to reach it on
// a loaded machine: a blink period of 1000 s, the timer 0 s (first half,
// shown) or 600 s (second half, blank) into it.
inline void HoldCursor(DropConsole& con, bool shown)
{
    con.fBlinkRate = 0.001f;
    AgeTimer(con.blinkTimer, shown ? 0.0 : 600.0);
}

// Opens the console with its animation finished.
inline DropConsole& OpenConsole()
{
    DropConsole& con = Console();
    if (!con.bIsOpen)
        con.ToggleConsole();
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight(); // notices the end of the animation
    return con;
}

// One frame: the scene is a flat colour, the console on top.
inline void DrawFrame(DropConsole& con, Pixel scene = {0, 0, 0})
{
    glClearColor(scene.r / 255.0f, scene.g / 255.0f, scene.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    con.RenderConsole();
    glFinish();
}

inline Cell GlyphCell(char c)
{
    return Glyphs()[c - 32];
}

// The text drawn in a row of `cells` glyph cells from origin (x, y), trailing
// blanks dropped; '?' for a cell that is no single glyph.
inline std::string ReadRow(int x, int y, int cells = 127)
{
    const std::vector<Cell>& glyphs = Glyphs();
    std::string text;
    for (int i = 0; i < cells; i++) {
        const Cell cell = ReadCell(x + 8 * i, y);
        char found = '?';
        for (int c = 32; c < 127; c++)
            if (glyphs[c - 32] == cell) {
                found = (char)c;
                break;
            }
        text += found;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Log row j counted upwards from the newest line.
inline std::string LogRow(int j, int cells = 127)
{
    return ReadRow(kLogX, kFirstLogY + kRowStep * j, cells);
}

inline std::string InputRow(int cells = 60)
{
    return ReadRow(kInputX, kInputY, cells);
}

} // namespace render_test
