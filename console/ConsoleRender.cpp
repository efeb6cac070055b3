// Console drawing: the open/close animation, the band drawn over the scene,
// and text over the scene in the console's font.
//
//   ToggleConsole   open a closed console or close an open one, animated
//   ConsoleHeight   the band's current height in pixels
//   RenderConsole   background, input row with blinking cursor, log rows
//   DrawScreenText  a text anywhere in the viewport
//   SetRenderer     the fixed-function pipeline, shaders, or chosen per context
//   GLStateChanged  the caller's state is read again at the next drawing
//   ReleaseGL, ContextLost   the console's GL objects, as the context goes
//
// All text is quads from one glyph texture (console/GLFont.h), batched into
// one vertex array: no bitmaps, which under a software renderer cost memory
// for every glyph drawn. The log rows are drawn into a texture only when what
// they show changes, and that texture put over the band each frame (one quad
// costs a fraction of some 4,500 glyph quads); the input row is drawn every
// frame. Every piece of GL state the drawing uses is set here and put back
// after (SaveAndSetState, RestoreState; the shader renderer from the state
// it read once, see DropConsole::GLStateChanged). The frame path allocates nothing:
// text is taken straight from the line buffers, never as a format.
//
// Where the context has no fixed-function pipeline (core profile, ES 3,
// WebGL 2) the same quads go through console/ShaderRenderer.cpp instead: only
// the state handling, the band, the cached rows' quad and the batch's draw
// differ between the two, and BeginDrawing/EndDrawing, DrawBand and
// DrawTextCache pick the one the font's objects were made for.
#define GL_GLEXT_PROTOTYPES
#include "console/Builtins.h"
#include "console/DropConsole.h"
#include "console/Font8x13.h"
#include "console/GLFont.h"
#include "console/TextCache.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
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

#if DROPCONSOLE_FIXED_FUNCTION
// What RestoreState puts back that the attribute stacks do not hold, or do
// not hold reliably on every driver.
struct SavedGLState {
    GLint matrixMode;
    GLfloat projection[16], modelview[16], textureMatrix[16];
    GLfloat colour[4];
    GLint activeTexture, clientActiveTexture, texture2D, texEnvMode;
    GLint program, arrayBuffer, vertexArray;
};

static const GLbitfield kSavedAttribBits = GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT |
                                           GL_POLYGON_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT;

// Saves what the console's drawing changes and sets the state it draws with:
// unit 0 the only texture unit (its texture matrix identity), no program, no
// buffer, filled polygons, no lighting, depth, culling, fog, stencil or clip
// planes, one unit per pixel of the viewport from its lower left corner.
static void SaveAndSetState(const GLFont& font, const int viewport[4], SavedGLState& saved)
{
    const int version = font.glVersion;
    saved.vertexArray = 0;
    saved.arrayBuffer = 0;
    saved.program = 0;
    saved.activeTexture = GL_TEXTURE0;
    saved.clientActiveTexture = GL_TEXTURE0;
    if (version >= 30) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.vertexArray);
        glBindVertexArray(0); // client arrays need the default vertex array object
    }
    if (version >= 15) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.arrayBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (version >= 20) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
        glUseProgram(0);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(kSavedAttribBits);
    glGetIntegerv(GL_MATRIX_MODE, &saved.matrixMode);
    glGetFloatv(GL_CURRENT_COLOR, saved.colour);
    glGetFloatv(GL_PROJECTION_MATRIX, saved.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, saved.modelview);
    if (version >= 13) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &saved.clientActiveTexture);
        for (int unit = font.nTextureUnits - 1; unit >= 1; unit--) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_3D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture2D);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.texEnvMode);
    glGetFloatv(GL_TEXTURE_MATRIX, saved.textureMatrix);

    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    for (GLenum coord : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        glDisable(coord);
    for (GLenum capability : {GL_LIGHTING, GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG, GL_STENCIL_TEST,
                              GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE,
                              GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_CLIP_PLANE0,
                              GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4,
                              GL_CLIP_PLANE5})
        glDisable(capability);
    if (version >= 14) {
        glDisable(GL_COLOR_SUM);
        glBlendEquation(GL_FUNC_ADD);
        glDisableClientState(GL_FOG_COORD_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    if (version >= 20)
        for (int i = 0; i < 16; i++)
            glDisableVertexAttribArray(i); // attribute 0 would stand in for the positions
    if (version >= 30)
        glDisable(GL_FRAMEBUFFER_SRGB);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void RestoreState(const GLFont& font, const SavedGLState& saved)
{
    const int version = font.glVersion;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(saved.textureMatrix);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(saved.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved.modelview);
    glBindTexture(GL_TEXTURE_2D, (GLuint)saved.texture2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.texEnvMode);
    glPopAttrib();
    glPopClientAttrib();
    glColor4fv(saved.colour);
    glMatrixMode((GLenum)saved.matrixMode);
    if (version >= 13) {
        glActiveTexture((GLenum)saved.activeTexture);
        glClientActiveTexture((GLenum)saved.clientActiveTexture);
    }
    if (version >= 20)
        glUseProgram((GLuint)saved.program);
    if (version >= 15)
        glBindBuffer(GL_ARRAY_BUFFER, (GLuint)saved.arrayBuffer);
    if (version >= 30)
        glBindVertexArray((GLuint)saved.vertexArray);
}
#else
struct SavedGLState {};
#endif

// The scissor box (x, y, w, h) in viewport pixels, cut to the viewport.
static void ViewportScissor(const int viewport[4], int x, int y, int w, int h)
{
    const int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    const int x1 = x + w < viewport[2] ? x + w : viewport[2];
    const int y1 = y + h < viewport[3] ? y + h : viewport[3];
    glScissor(viewport[0] + x0, viewport[1] + y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
}

// The font, with its GL objects made in the current context: for the
// renderer asked for, or (Auto) the shader renderer where the context has
// no fixed-function pipeline. The context is looked at once, here. Where the
// shader program cannot be made the fixed-function renderer draws instead,
// if the context has it; where it has not, nothing is drawn (every call
// would be a GL error), and that is said once.
static GLFont& ReadyFont(DropConsole& con)
{
    if (!con.pFont)
        con.pFont = new GLFont();
    GLFont& font = *con.pFont;
    if (font.bCreated)
        return font;
    const ConsoleRenderer asked = (ConsoleRenderer)font.rendererAsked;
#if DROPCONSOLE_FIXED_FUNCTION
    const bool fixedFunction = ContextHasFixedFunction();
    const bool shader = asked == ConsoleRenderer::Shader || (asked == ConsoleRenderer::Auto && !fixedFunction);
#else
    // Built without the fixed-function renderer (the target's GL has no such
    // pipeline): a request for it draws with the shaders, said once.
    const bool fixedFunction = false, shader = true;
    if (asked == ConsoleRenderer::FixedFunction && !font.bFallbackSaid) {
        fputs("console: this build has no fixed-function renderer; drawing with shaders\n", stderr);
        font.bFallbackSaid = true;
    }
#endif
    if (shader && CreateShaderObjects(font.shader, font))
        return font;
    if (fixedFunction) {
        font.CreateDeviceObjects();
        return font;
    }
    fprintf(stderr, "console: %s; the console draws nothing in this context.\n",
            shader ? "the shader program could not be made"
                   : "the fixed-function renderer needs a context with the fixed-function pipeline");
    font.bNoRenderer = true;
    font.bCreated = true;
    return font;
}

// What either renderer saves before drawing and puts back after.
struct SavedState {
    SavedGLState fixed;
    ShaderSavedState shader;
};

static void BeginDrawing(GLFont& font, const int viewport[4], SavedState& saved)
{
    if (font.bShader)
        BeginShaderDrawing(font.shader, viewport, saved.shader);
#if DROPCONSOLE_FIXED_FUNCTION
    else
        SaveAndSetState(font, viewport, saved.fixed);
#endif
}

static void EndDrawing(const GLFont& font, const SavedState& saved)
{
    if (font.bShader)
        EndShaderDrawing(font.shader, saved.shader);
#if DROPCONSOLE_FIXED_FUNCTION
    else
        RestoreState(font, saved.fixed);
#endif
}

// The band's colour over the whole viewport; the scissor box keeps it to the band.
static void DrawBand(GLFont& font, int W, int Hv, const ConsoleVars::GLColor& c)
{
    if (font.bShader) {
        GLFontVertex quad[4];
        SetQuad(quad, 0, 0, (float)(W - 1), (float)(Hv - 1), 0, 0, 0, 0, c.r, c.g, c.b, c.a);
        DrawShaderQuads(font.shader, quad, 1, QuadFill::Colour, 0);
        return;
    }
#if DROPCONSOLE_FIXED_FUNCTION
    glBegin(GL_QUADS);
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2f(0, 0);
    glVertex2f(0, (float)(Hv - 1));
    glVertex2f((float)(W - 1), (float)(Hv - 1));
    glVertex2f((float)(W - 1), 0);
    glEnd();
#endif
}

// The input row: "> " and the line left of the cursor, then the cursor in the
// column after it, then the line right of the cursor from that same column
// (the columns count bytes, so a character without a glyph moves only the
// text). Blank glyphs draw nothing, so the three texts overlay cleanly.
// While searching the row shows the query and the match, the cursor after it.
// The row's origin is one pixel left of and below the log rows' column.
static void AddInputRow(DropConsole& con, int y, char cursor)
{
    GLFont& font = *con.pFont;
    const ConsoleVars::GLColor& colour = con.commandColor;
    const int x = con.nLeftMargin - 1, right = con.viewport[2];
    y -= 1;
    if (con.bSearching) {
        const char* const prompt =
            con.bSearchFailed ? "(failed reverse-i-search)'" : "(reverse-i-search)'";
        const int width = (int)(strlen(prompt) + con.searchQuery.size() + 3 + con.lineLeft.size());
        int pen = font.AddText(x, y, prompt, (int)strlen(prompt), colour, right);
        pen = font.AddText(pen, y, con.searchQuery.c_str(), (int)con.searchQuery.size(), colour, right);
        pen = font.AddText(pen, y, "': ", 3, colour, right);
        font.AddText(pen, y, con.lineLeft.c_str(), (int)con.lineLeft.size(), colour, right);
        font.AddText(x + width * font.nCharWidth, y, &cursor, 1, colour, right);
        return;
    }
    const int column = x + (2 + (int)con.lineLeft.size()) * font.nCharWidth;
    const int pen = font.AddText(x, y, "> ", 2, colour, right);
    font.AddText(pen, y, con.lineLeft.c_str(), (int)con.lineLeft.size(), colour, right);
    font.AddText(column, y, &cursor, 1, colour, right);
    font.AddText(column, y, con.lineRight.c_str(), (int)con.lineRight.size(), colour, right);
}

const ConsoleVars::GLColor& LineColor(const DropConsole& con, int kind)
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

// The text's clip box for a band of height H: from just above the band's
// lower edge to the vertical margin below the viewport's top.
static void TextScissor(const DropConsole& con, const int viewport[4], int H)
{
    ViewportScissor(viewport, 1, viewport[3] - H + 1, viewport[2], H - con.nVertMargin);
}

// The log rows of a band of height H into the batch. A row is drawn whole or
// not at all: only where its origin lies inside the viewport (the rule of a
// bitmap's raster position, which the picture has always followed).
static void AddLogRows(DropConsole& con, int H)
{
    GLFont* font = con.pFont;
    const int W = con.viewport[2], Hv = con.viewport[3];
    WalkLogRows(con, H, [font, W, Hv](int x, int y, const char* text, int columns,
                                      const ConsoleVars::GLColor& colour) {
        if (x >= 0 && x <= W && y >= 0 && y <= Hv)
            font->AddText(x, y, text, columns, colour, W);
    });
}

static void DestroyTextCache(ConsoleTextCache& cache)
{
    if (cache.texture != 0) {
        glDeleteFramebuffers(1, &cache.framebuffer);
        glDeleteTextures(1, &cache.texture);
    }
    cache.texture = 0;
    cache.framebuffer = 0;
    cache.valid = false;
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
// the clip box and the viewport. Any change to what the rows show changes
// the key; the cursor and the input row are not part of it.
static unsigned long long TextCacheKey(const DropConsole& con, int layoutH)
{
    Fingerprint f;
    f.Add(con.viewport, sizeof(con.viewport));
    f.Add(layoutH);
    f.Add(con.nVertMargin);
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

// The texture the rows are drawn into, and its framebuffer, for a viewport of
// width x height; without framebuffer objects (or with an incomplete one)
// the cache is marked unavailable and the rows are drawn every frame.
static void CreateTextCache(ConsoleTextCache& cache, const GLFont& font, int width, int height)
{
    if (cache.texture == 0) {
        if (!font.bFramebuffers) {
            cache.unavailable = true;
            return;
        }
        glGenTextures(1, &cache.texture);
        glGenFramebuffers(1, &cache.framebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    cache.width = width;
    cache.height = height;
    cache.valid = false;

    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, cache.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cache.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
    if (!complete) {
        DestroyTextCache(cache);
        cache.unavailable = true;
    }
}

// Draws the rows into the cache's texture: ink where a glyph sets pixels
// (alpha 1, the row's colour), nothing elsewhere (alpha 0). The window's own
// framebuffer may be an object too (SDL 1.2 on SDL2 draws into one), so the
// bindings and the viewport are put back as they were.
static void RedrawTextCache(DropConsole& con, int layoutH, unsigned long long key)
{
    ConsoleTextCache& cache = *con.pTextCache;
    const int W = con.viewport[2], Hv = con.viewport[3];
    if (cache.texture == 0 || cache.width != W || cache.height != Hv)
        CreateTextCache(cache, *con.pFont, W, Hv);
    if (cache.unavailable)
        return;
    // Read here, on the frames that redraw, rather than kept: the scene's
    // clear colour is the state a program most often changes.
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    GLfloat clearColour[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glBindFramebuffer(GL_FRAMEBUFFER, cache.framebuffer);
    glViewport(0, 0, W, Hv);

    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const int atOrigin[4] = {0, 0, W, Hv};
    TextScissor(con, atOrigin, layoutH);
    glEnable(GL_SCISSOR_TEST);
    AddLogRows(con, layoutH);
    con.pFont->Flush();

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glViewport(con.viewport[0], con.viewport[1], W, Hv);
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
    const ConsoleTextCache& cache = *con.pTextCache;
    const float W = (float)cache.width, Hv = (float)cache.height;
    const float shift = (float)(cache.layoutHeight - H);
    if (con.pFont->bShader) {
        GLFontVertex quad[4];
        SetQuad(quad, 0, shift, W, Hv + shift, 0, 0, 1, 1, 1, 1, 1, 1);
        DrawShaderQuads(con.pFont->shader, quad, 1, QuadFill::Image, cache.texture);
        return;
    }
#if DROPCONSOLE_FIXED_FUNCTION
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
#endif
}

// Text inside a band of height H: the input row at the bottom, drawn each
// frame with its cursor, then the log rows over it from the cache (or drawn
// directly where there is none). Rows of one colour over the input row's ink
// replace it either way, so drawing the cached rows last keeps the order of
// the pixels.
static void DrawText(DropConsole& con, int H, char cursor)
{
    const int Hv = con.viewport[3];
    if (H - con.nVertMargin < 0)
        return;
    GLFont& font = *con.pFont;
    ConsoleTextCache& cache = *con.pTextCache;
    // In feedback or selection mode nothing reaches the texture (modes the
    // shader renderer's contexts may not have).
    GLint renderMode = GL_RENDER;
    if (!font.bShader)
        glGetIntegerv(GL_RENDER_MODE, &renderMode);
    const bool cached = con.bCacheText && !cache.unavailable && renderMode == GL_RENDER;
    if (cached) {
        const int layoutH = LayoutHeight(con, H);
        const unsigned long long key = TextCacheKey(con, layoutH);
        if (!cache.valid || cache.key != key || cache.layoutHeight != layoutH ||
            cache.width != con.viewport[2] || cache.height != Hv)
            RedrawTextCache(con, layoutH, key);
    }
    TextScissor(con, con.viewport, H);
    glEnable(GL_SCISSOR_TEST);
    const int y0 = Hv - H + con.nVertMargin - 1;
    AddInputRow(con, y0 - con.nScrollPixels, cursor);
    if (!cached || cache.unavailable) {
        AddLogRows(con, H);
        font.Flush();
        return;
    }
    font.Flush();
    DrawTextCache(con, H);
}

void DropConsole::RenderConsole()
{
    GLint current[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, current);
    if (current[2] <= 0 || current[3] <= 0) {
        // A minimised window: nothing to draw into, no initialisation; but
        // it is a frame, and a script's wait goes on counting.
        if (bInitialised)
            AdvanceFrame();
        return;
    }
    CheckInit();
    AdvanceFrame(); // before drawing: what waiting commands print shows now
    if (!bIsOpen && !bIsAnimating) {
        DrawNotifyLines(*this);
        return;
    }
    const char cursor = CursorChar(*this); // as at the call, however long the drawing takes
    for (int i = 0; i < 4; i++)
        viewport[i] = current[i]; // follows a resized or moved viewport
    const int W = viewport[2];
    const int Hv = viewport[3];

    GLFont& font = ReadyFont(*this);
    if (font.bNoRenderer)
        return;
    SavedState saved;
    BeginDrawing(font, viewport, saved);

    const int H = (int)ConsoleHeight();
    ViewportScissor(viewport, 1, Hv - H, W, Hv);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawBand(font, W, Hv, consoleColor);

    glDisable(GL_BLEND); // text is opaque ink, cut out at alpha 0.5
    DrawText(*this, (int)ConsoleHeight(), cursor);

    EndDrawing(font, saved);
}

void DropConsole::DrawScreenText(int x, int y, const char* text, const ConsoleVars::GLColor& color)
{
    GLint current[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, current);
    if (!text || current[2] <= 0 || current[3] <= 0)
        return;
    GLFont& font = ReadyFont(*this);
    if (font.bNoRenderer)
        return;
    SavedState saved;
    BeginDrawing(font, current, saved);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // (x, y) is the top left corner of the first glyph's 8 x 14 cell; the
    // glyph's origin is 3 rows above the cell's bottom.
    const int top = current[3] - y;
    font.AddText(x, top - kFont8x13Rows + 3, text, (int)strlen(text), color, current[2]);
    font.Flush();
    EndDrawing(font, saved);
}

void DropConsole::SetRenderer(ConsoleRenderer renderer, const char* glslVersion)
{
    if (!pFont)
        pFont = new GLFont();
    if (pFont->bCreated)
        ReleaseGL();
    pFont->rendererAsked = (int)renderer;
    snprintf(pFont->shader.glslVersion, sizeof(pFont->shader.glslVersion), "%s",
             glslVersion ? glslVersion : "");
}

void DropConsole::GLStateChanged()
{
    if (pFont)
        ForgetCallerState(pFont->shader);
}

void DropConsole::ReleaseGL()
{
    if (pFont)
        pFont->DestroyDeviceObjects();
    DestroyTextCache(*pTextCache);
    pTextCache->unavailable = false;
}

void DropConsole::ContextLost()
{
    if (pFont)
        pFont->ForgetDeviceObjects();
    pTextCache->texture = 0;
    pTextCache->framebuffer = 0;
    pTextCache->valid = false;
    pTextCache->unavailable = false;
}
