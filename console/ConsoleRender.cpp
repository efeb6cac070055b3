// Console drawing: the open/close animation, the band drawn over the scene,
// and text over the scene in the console's font.
//
//   ToggleConsole   open a closed console or close an open one, animated
//   ConsoleHeight   the band's current height in pixels
//   RenderConsole   background, input row with blinking cursor, log rows
//   DrawScreenText  a text anywhere in the viewport
//   ReleaseGL, ContextLost   the console's GL objects, as the context goes
//
// All text is quads from one glyph texture (console/GLFont.h), a frame's
// worth batched into one vertex array: under a software renderer a bitmap
// glyph costs microseconds and memory each, a textured quad next to nothing.
// Every piece of GL state the drawing uses is set here and put back after
// (SaveAndSetState, RestoreState). The frame path allocates nothing: text is
// taken straight from the line buffers, never as a format.
#define GL_GLEXT_PROTOTYPES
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

// The scissor box (x, y, w, h) in viewport pixels, cut to the viewport.
static void ViewportScissor(const int viewport[4], int x, int y, int w, int h)
{
    const int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    const int x1 = x + w < viewport[2] ? x + w : viewport[2];
    const int y1 = y + h < viewport[3] ? y + h : viewport[3];
    glScissor(viewport[0] + x0, viewport[1] + y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
}

// The font, with its GL objects made in the current context.
static GLFont& ReadyFont(DropConsole& con)
{
    if (!con.pFont)
        con.pFont = new GLFont();
    if (!con.pFont->bCreated)
        con.pFont->CreateDeviceObjects();
    return *con.pFont;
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

// The text's clip box for a band of height H: from just above the band's
// lower edge to the vertical margin below the viewport's top.
static void TextScissor(const DropConsole& con, int H)
{
    ViewportScissor(con.viewport, 1, con.viewport[3] - H + 1, con.viewport[2], H - con.nVertMargin);
}

// Text inside a band of height H: the input row at the bottom with its
// cursor, the log rows above it, in one batch. A row is drawn whole or not at
// all: only where its origin lies inside the viewport (the rule of a bitmap's
// raster position, which the picture has always followed).
static void DrawText(DropConsole& con, int H)
{
    const int W = con.viewport[2], Hv = con.viewport[3];
    if (H - con.nVertMargin < 0)
        return;
    TextScissor(con, H);
    glEnable(GL_SCISSOR_TEST);

    const int y0 = Hv - H + con.nVertMargin - 1;
    AddInputRow(con, y0 - con.nScrollPixels, CursorChar(con));
    GLFont* font = con.pFont;
    WalkLogRows(con, H, [font, W, Hv](int x, int y, const char* text, int columns,
                                      const ConsoleVars::GLColor& colour) {
        if (x >= 0 && x <= W && y >= 0 && y <= Hv)
            font->AddText(x, y, text, columns, colour, W);
    });
    font->Flush();
}

void DropConsole::RenderConsole()
{
    GLint current[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, current);
    if (current[2] <= 0 || current[3] <= 0)
        return; // a minimised window: nothing to draw into, nothing changes
    CheckInit();
    if (!bIsOpen && !bIsAnimating)
        return;
    for (int i = 0; i < 4; i++)
        viewport[i] = current[i]; // follows a resized or moved viewport
    const int W = viewport[2];
    const int Hv = viewport[3];

    GLFont& font = ReadyFont(*this);
    SavedGLState saved;
    SaveAndSetState(font, viewport, saved);

    const int H = (int)ConsoleHeight();
    ViewportScissor(viewport, 1, Hv - H, W, Hv);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The quad covers the whole viewport; the scissor box keeps it to the band.
    glBegin(GL_QUADS);
    glColor4f(consoleColor.r, consoleColor.g, consoleColor.b, consoleColor.a);
    glVertex2f(0, 0);
    glVertex2f(0, (float)(Hv - 1));
    glVertex2f((float)(W - 1), (float)(Hv - 1));
    glVertex2f((float)(W - 1), 0);
    glEnd();

    glDisable(GL_BLEND); // text is opaque ink, cut out by the alpha test
    DrawText(*this, (int)ConsoleHeight());

    RestoreState(font, saved);
}

void DropConsole::DrawScreenText(int x, int y, const char* text, const ConsoleVars::GLColor& color)
{
    GLint current[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, current);
    if (!text || current[2] <= 0 || current[3] <= 0)
        return;
    GLFont& font = ReadyFont(*this);
    SavedGLState saved;
    SaveAndSetState(font, current, saved);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // (x, y) is the top left corner of the first glyph's 8 x 14 cell; the
    // glyph's origin is 3 rows above the cell's bottom.
    const int top = current[3] - y;
    font.AddText(x, top - kFont8x13Rows + 3, text, (int)strlen(text), color, current[2]);
    font.Flush();
    RestoreState(font, saved);
}

void DropConsole::ReleaseGL()
{
    if (pFont)
        pFont->DestroyDeviceObjects();
}

void DropConsole::ContextLost()
{
    if (pFont)
        pFont->ForgetDeviceObjects();
}
