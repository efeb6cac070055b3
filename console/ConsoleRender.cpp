// Console drawing: the open/close animation and the band drawn over the scene.
//
//   ToggleConsole   open a closed console or close an open one, animated
//   ConsoleHeight   the band's current height in pixels
//   RenderConsole   background, input row with blinking cursor, log rows
//
// The log rows are drawn into a texture when what they show changes and the
// texture is put over the band every frame (under a software renderer each
// glyph costs microseconds and memory). The frame path allocates nothing:
// text is drawn straight from the line buffers with "%s"-style formats, so
// user text is never a format.
#define GL_GLEXT_PROTOTYPES
#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "console/Font8x13.h"
#include "console/GLFont.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>

void DropConsole::ToggleConsole()
{
    CheckInit();
    bIsOpen = !bIsOpen;
    // Keys held for the scene are not released while the console has them,
    // and what showed over the scene is in the band now.
    if (bIsOpen) {
        ReleaseHeldKeys();
        notify.Clear();
    }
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

// The log rows of a band of height H, stacked upwards from the newest line
// above the input row, long lines wrapped over several rows: each row's text
// goes to print(x, y, text, columns, colour) in drawing order. Only what
// reaches print decides the picture, which is what lets the cache key be
// taken from the same walk.
template <class Print>
static void WalkLogRows(const DropConsole& con, int H, Print&& print)
{
    const int Hv = con.viewport[3];
    const int step = con.nLineSpacing + con.nLineHeight;
    int rows = H / con.nLineHeight + con.nScrollPixels / con.nLineHeight;
    const int y0 = Hv - H + con.nVertMargin - 1;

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
        const ConsoleVars::GLColor& colour = LineColor(con, line.kind);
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
                print(x, y - con.nScrollPixels, text + p, w, colour);
        }
        y += step;
    }
}

// flushEvery > 0 flushes after that many rows: the software renderer holds
// memory for every glyph it has not drawn yet, some 20 KB each, and the C
// library keeps what it once held.
static void DrawLogRows(DropConsole& con, int H, int flushEvery)
{
    GLFont* font = con.pFont;
    int rows = 0;
    WalkLogRows(con, H, [font, flushEvery, &rows](int x, int y, const char* text, int columns,
                                                  const ConsoleVars::GLColor& colour) {
        SetColor(colour);
        font->PrintAtRaster(x, y, "%.*s", columns, text);
        if (flushEvery > 0 && ++rows % flushEvery == 0)
            glFlush();
    });
}

// The text's clip box for a band of height H: from just above the band's
// lower edge to the vertical margin below the window's top.
static void TextScissor(const DropConsole& con, int H)
{
    const int Hv = con.viewport[3];
    glScissor(1, Hv - H + 1, con.viewport[2], H - con.nVertMargin);
}

// The font's glyphs reach 3 pixels below their raster position and 10 above
// it (8 x 14 bitmaps with the origin 3 rows above the bottom).
static const int kGlyphDescent = 3, kGlyphAscent = kFont8x13Rows - kGlyphDescent - 1;

// The band height the log rows are laid out for when the band is H high.
// Rows laid out for the open band and moved with a sliding band show exactly
// what rows laid out for its height would show, as long as nothing the
// layout adds or drops for the taller band reaches into the clip box: rows
// past the row limit of height H, rows whose raster position leaves the top
// of the window (they vanish whole), rows below the window's bottom in the
// open band. Otherwise the rows are laid out for H itself.
static int LayoutHeight(const DropConsole& con, int H)
{
    const int Hv = con.viewport[3];
    const int full = (int)(con.fOverlayPercent * (float)Hv);
    if (H >= full || full > Hv)
        return H;
    const int m = con.nVertMargin, S = con.nScrollPixels, lh = con.nLineHeight;
    const int step = con.nLineSpacing + lh;
    const long long rowLimit = (long long)H / lh + S / lh;
    const bool limitHidden = step > 0 && (long long)step * rowLimit >= (long long)H - 2 * m + 2 + S + kGlyphDescent;
    const bool topHidden = m >= kGlyphDescent;
    const bool bottomHidden = Hv - full > kGlyphAscent;
    return limitHidden && topHidden && bottomHidden ? full : H;
}

// 64-bit FNV-1a over everything the cached rows depend on.
struct Fingerprint {
    unsigned long long h = 14695981039346656037ull;
    void Add(const void* data, size_t size)
    {
        const unsigned char* p = (const unsigned char*)data;
        for (size_t i = 0; i < size; i++)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    void Add(int value) { Add(&value, sizeof(value)); }
};

// The one rule for the cache: its key is the fingerprint of every row the
// layout sends to the font (place, colour, text as the font cuts it) and of
// the clip box, the viewport and the font's lists. Any change to what the
// rows show changes the key; the cursor and the input row are not part of it.
static unsigned long long TextCacheKey(const DropConsole& con, int layoutH)
{
    Fingerprint f;
    f.Add(con.viewport, sizeof(con.viewport));
    f.Add(layoutH);
    f.Add(con.nVertMargin);
    f.Add(con.pFont->nListBase);
    f.Add(con.pFont->bInitialized);
    WalkLogRows(con, layoutH, [&f](int x, int y, const char* text, int columns,
                                   const ConsoleVars::GLColor& colour) {
        f.Add(x);
        f.Add(y);
        f.Add(&colour, sizeof(colour));
        int n = 0;
        while (n < columns && text[n])
            n++;
        f.Add(n);
        f.Add(text, (size_t)n);
    });
    return f.h;
}

static void CreateTextCache(ConsoleTextCache& cache, int width, int height)
{
    if (cache.texture == 0) {
        glGenTextures(1, &cache.texture);
        glGenFramebuffers(1, &cache.framebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    cache.width = width;
    cache.height = height;
    cache.valid = false;
}

// Draws the rows, glyph by glyph as ever, into the cache's texture: ink where
// a glyph sets pixels (alpha 1, the row's colour), nothing elsewhere (alpha 0).
// The window's own framebuffer may be an object too (SDL 1.2 on SDL2 draws
// into one), so the bindings are put back as they were.
static void RedrawTextCache(DropConsole& con, int layoutH, unsigned long long key)
{
    ConsoleTextCache& cache = con.textCache;
    const int W = con.viewport[2], Hv = con.viewport[3];
    if (cache.texture == 0 || cache.width != W || cache.height != Hv)
        CreateTextCache(cache, W, Hv);
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, cache.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cache.texture, 0);

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    TextScissor(con, layoutH);
    glEnable(GL_SCISSOR_TEST);
    DrawLogRows(con, layoutH, 1); // a whole band in one go can hold tens of MB
    glPopAttrib();

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
    cache.layoutHeight = layoutH;
    cache.key = key;
    cache.valid = true;
    cache.redraws++;
}

// The cached rows over the band of height H: moved up by the difference to
// the height they were laid out for, texel for pixel, only where they have
// ink. Runs inside the text's clip box.
static void DrawTextCache(const DropConsole& con, int H)
{
    const ConsoleTextCache& cache = con.textCache;
    const float W = (float)cache.width, Hv = (float)cache.height;
    const float shift = (float)(cache.layoutHeight - H);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, shift);
    glTexCoord2f(1, 0);
    glVertex2f(W, shift);
    glTexCoord2f(1, 1);
    glVertex2f(W, Hv + shift);
    glTexCoord2f(0, 1);
    glVertex2f(0, Hv + shift);
    glEnd();
    glPopAttrib();
}

// Text inside a band of height H: the input row at the bottom, drawn each
// frame with its cursor, then the log rows over it from the cache (or glyph
// by glyph). Rows of one colour over the input row's ink replace it either
// way, so drawing the cached rows last keeps the order of the pixels.
static void DrawText(DropConsole& con, int H)
{
    const int Hv = con.viewport[3];
    if (H - con.nVertMargin < 0)
        return;
    TextScissor(con, H);
    glEnable(GL_SCISSOR_TEST);

    const int y0 = Hv - H + con.nVertMargin - 1;
    const char cursor = CursorChar(con);
    SetColor(con.commandColor);
    DrawInputRow(con, y0 - con.nScrollPixels, cursor);

    if (!con.bCacheText || !con.pFont->bInitialized) {
        DrawLogRows(con, H, 0);
    } else {
        const int layoutH = LayoutHeight(con, H);
        const unsigned long long key = TextCacheKey(con, layoutH);
        ConsoleTextCache& cache = con.textCache;
        if (!cache.valid || cache.key != key || cache.layoutHeight != layoutH ||
            cache.width != con.viewport[2] || cache.height != Hv)
            RedrawTextCache(con, layoutH, key);
        DrawTextCache(con, H);
    }
    glDisable(GL_SCISSOR_TEST);
}

void DropConsole::RenderConsole()
{
    CheckInit();
    AdvanceFrame(); // before drawing: what waiting commands print shows now
    if (!bIsOpen && !bIsAnimating) {
        DrawNotifyLines(*this);
        return;
    }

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
