// The console's frame drawn the way it was drawn before its text came from a
// glyph texture: the same band, and every glyph a glBitmap from display lists,
// one raster position per text. The pixel tests hold the console's picture
// to it; the freeglut test compiles the lists from freeglut itself.
// For a viewport at the window's origin (the only one the old drawing knew).
#pragma once

#include "console/DropConsole.h"
#include "console/Font8x13.h"
#include "tests/common/TestWindow.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace render_reference {

// Lists for the codes 32..127 compiled from the glyph table; made once.
inline GLuint TableGlyphLists()
{
    static GLuint base = 0;
    if (base)
        return base;
    base = glGenLists(96);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int i = 0; i < 96; i++) {
        glNewList(base + i, GL_COMPILE);
        const FontGlyph* g = Font8x13Glyph(32 + i);
        glBitmap(g->width, g->height, (float)g->xorig, (float)g->yorig, (float)g->advance, 0.0f,
                 g->rows);
        glEndList();
    }
    glPopClientAttrib();
    return base;
}

// The text cut at 511 characters, codes without a glyph dropped, as lists.
inline void CallGlyphs(GLuint listBase, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    int n = 0;
    for (const char* p = text; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        if (c >= 32 && c < 128)
            text[n++] = (char)c;
    }
    glListBase(listBase - 32);
    glCallLists(n, GL_UNSIGNED_BYTE, text);
}

// The raster position on window pixel (x, y), whatever the matrices.
inline void WindowPos(int x, int y)
{
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(x, y, 0, 0);
    glRasterPos4f(0, 0, 0, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

inline const ConsoleVars::GLColor& LineColor(const DropConsole& con, LineKind kind)
{
    switch (kind) {
    case Function: return con.functionColor;
    case Error: return con.errorColor;
    case ::Help: return con.helpColor;
    default: return con.logColor;
    }
}

// The cursor as the console shows it in its first or second half period
// (tests hold the blink timer in one half).
inline char Cursor(DropConsole& con)
{
    const double t = con.blinkTimer.Elapsed();
    const double period = 1.0 / con.fBlinkRate;
    return t > period || t <= period / 2 ? '_' : ' ';
}

inline void DrawInputRow(DropConsole& con, GLuint lists, int x, int y)
{
    const char cursor = Cursor(con);
    if (con.bSearching) {
        const char* prompt = con.bSearchFailed ? "(failed reverse-i-search)'" : "(reverse-i-search)'";
        const int width = (int)(strlen(prompt) + con.searchQuery.size() + 3 + con.lineLeft.size());
        WindowPos(x - 1, y - 1);
        CallGlyphs(lists, "%s%s': %s", prompt, con.searchQuery.c_str(), con.lineLeft.c_str());
        WindowPos(x - 1, y - 1);
        CallGlyphs(lists, "%*s%c", width, "", cursor);
        return;
    }
    const int left = (int)con.lineLeft.size();
    WindowPos(x - 1, y - 1);
    CallGlyphs(lists, "> %s", con.lineLeft.c_str());
    WindowPos(x - 1, y - 1);
    CallGlyphs(lists, "> %*s%c", left, "", cursor);
    WindowPos(x - 1, y - 1);
    CallGlyphs(lists, "> %*s%s", left, "", con.lineRight.c_str());
}

// Log rows stacked upwards from the newest line, long lines wrapped at the
// columns that fit, a chunk's leading blanks skipped.
inline void DrawLogRows(DropConsole& con, GLuint lists, int H)
{
    const int Hv = con.viewport[3];
    const int step = con.nLineSpacing + con.nLineHeight;
    int rows = H / con.nLineHeight + con.nScrollPixels / con.nLineHeight;
    const int w = con.TextColumns();
    const int x = con.nLeftMargin;
    const int count = (int)con.lines.size();
    int y = Hv - H + con.nVertMargin - 1 + step;
    int drawn = 0;
    for (int i = 1; i < rows && w > 0; i++) {
        if (drawn >= con.nMaxLines)
            continue;
        if (i - 1 >= count)
            break;
        const ConsoleLine& line = con.lines[i - 1];
        if (!line.display) {
            rows++;
            continue;
        }
        const ConsoleVars::GLColor& c = LineColor(con, line.kind);
        const char* text = line.text.c_str();
        const int length = (int)line.text.size();
        const int n = length / w;
        drawn += n + 1;
        for (int k = n; k >= 0; k--) {
            if (k < n) {
                rows--;
                y += step;
            }
            const int chunkEnd = k * w + w < length ? k * w + w : length;
            int p = k * w;
            while (p < chunkEnd && text[p] == ' ')
                p++;
            if (p < chunkEnd) {
                glColor3f(c.r, c.g, c.b);
                glRasterPos2f((float)x, (float)(y - con.nScrollPixels));
                CallGlyphs(lists, "%.*s", w, text + p);
            }
        }
        y += step;
    }
}

// The whole frame: the scene's colour, the band, the text. Uses the
// console's own height (so the animation timer must hold the band still).
inline void DrawReferenceFrame(DropConsole& con, Pixel scene, GLuint lists)
{
    glClearColor(scene.r / 255.0f, scene.g / 255.0f, scene.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const int W = con.viewport[2], Hv = con.viewport[3];
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, W, 0, Hv, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const int H = (int)con.ConsoleHeight();
    glScissor(1, Hv - H, W, Hv);
    glEnable(GL_SCISSOR_TEST);
    const ConsoleVars::GLColor& band = con.consoleColor;
    glBegin(GL_QUADS);
    glColor4f(band.r, band.g, band.b, band.a);
    glVertex2f(0, 0);
    glVertex2f(0, (float)(Hv - 1));
    glVertex2f((float)(W - 1), (float)(Hv - 1));
    glVertex2f((float)(W - 1), 0);
    glEnd();

    if (H - con.nVertMargin >= 0) {
        glScissor(1, Hv - H + 1, W, H - con.nVertMargin);
        const int y0 = Hv - H + con.nVertMargin - 1;
        const ConsoleVars::GLColor& c = con.commandColor;
        glColor3f(c.r, c.g, c.b);
        DrawInputRow(con, lists, con.nLeftMargin, y0 - con.nScrollPixels);
        DrawLogRows(con, lists, H);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glFinish();
}

} // namespace render_reference
