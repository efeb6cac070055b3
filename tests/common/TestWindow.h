// A real SDL OpenGL window for tests (run under Xvfb with Mesa's software
// renderer), and pixel reads of what was drawn.
#pragma once

#include <GL/gl.h>

struct Pixel {
    unsigned char r, g, b;
};

// Opens a window of the given size with an OpenGL context, viewport set to
// the whole window. Returns false (with the reason on stderr) when no window
// can be opened. Calling it again in the same process is a no-op.
bool OpenTestWindow(int width = 1024, int height = 768);

// Reads one pixel of the back buffer at window coordinates (origin lower left).
Pixel ReadPixel(int x, int y);

// After a swap: what the window shows, a box of RGB rows at window
// coordinates (origin lower left, bottom row first), whatever framebuffer is
// bound; the bindings are left as they were.
void ReadShownPixels(int x, int y, int width, int height, unsigned char* rgb);

// Presents the back buffer.
void SwapTestWindow();
