// hud.fps: the frame clock (frame times averaged over half a second), the
// line it shows and where: the top-right corner in the console's font, after
// the scene and under the console.
#include "app/Application.h"

#include "console/GLFont.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstring>

void TickFrameClock(FrameClock& clock, double now)
{
    if (clock.last > 0) {
        clock.sum += now - clock.last;
        clock.frames++;
        // The first figure appears after the first frame, then one for every
        // half second.
        if (clock.sum >= 0.5 || clock.shownMs == 0) {
            clock.shownMs = 1000.0 * clock.sum / clock.frames;
            clock.sum = 0;
            clock.frames = 0;
        }
    }
    clock.last = now;
}

void FormatHudFps(char* out, size_t size, double frameMs, int triangles)
{
    const int fps = frameMs > 0 ? (int)(1000.0 / frameMs + 0.5) : 0;
    snprintf(out, size, "%d fps  %.1f ms  %d tris", fps, frameMs, triangles);
}

// Stands in for the console's own screen text call: the glyphs through its
// font, the raster position set with lighting and texturing off so the colour
// is taken as given. The baseline sits 10 pixels below the text's top.
void DrawScreenText(DropConsole& console, int x, int y, const char* text,
                    const ConsoleVars::GLColor& color)
{
    if (!console.pFont)
        return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(color.r, color.g, color.b, color.a);
    console.pFont->PrintAtWindow(viewport[0] + x + 1, viewport[1] + viewport[3] - y - 10 + 1, "%s", text);
    glPopAttrib();
}

int Application::TrianglesLastFrame() const
{
    if (lodMode && *lodMode)
        return lod.triangles;
    if (drawQuad)
        return replayPrepared ? quadMesh.triangles : terrain.quadPolyCount;
    return polyCount;
}

void Application::DrawHud()
{
    char text[64];
    FormatHudFps(text, sizeof(text), frameClock.shownMs, TrianglesLastFrame());
    const int width = console.pFont ? console.pFont->nCharWidth * (int)strlen(text) : 0;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    DrawScreenText(console, viewport[2] - width - 8, 6, text, ConsoleVars::GLColor{1, 1, 1, 1});
}
