// hud.fps: the frame clock (frame times averaged over half a second), the
// line it shows and where: the top-right corner in the console's font, after
// the scene and under the console; hud.position's line under it.
#include "app/Application.h"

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

int Application::TrianglesLastFrame() const
{
    if (lodMode && *lodMode)
        return lod.triangles;
    if (drawQuad)
        return replayPrepared ? quadMesh.triangles : terrain.quadPolyCount;
    return polyCount;
}

// Right-aligned, a line each from the top: the console's font advances 8
// pixels a glyph and its rows are 16 apart.
void Application::DrawHud()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    char text[160];
    int y = 6;
    if (hudFps && *hudFps) {
        FormatHudFps(text, sizeof(text), frameClock.shownMs, TrianglesLastFrame());
        console.DrawScreenText(viewport[2] - 8 * (int)strlen(text) - 8, y, text, ConsoleVars::GLColor{1, 1, 1, 1});
        y += 16;
    }
    if (hudPosition && *hudPosition) {
        FormatWhere(text, sizeof(text));
        console.DrawScreenText(viewport[2] - 8 * (int)strlen(text) - 8, y, text, ConsoleVars::GLColor{1, 1, 1, 1});
    }
}
