#include "tests/common/TestWindow.h"

#include <SDL.h>
#include <cstdio>

bool OpenTestWindow(int width, int height)
{
    static bool open = false;
    if (open)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL)) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return false;
    }
    glViewport(0, 0, width, height);
    open = true;
    return true;
}

Pixel ReadPixel(int x, int y)
{
    // The default read buffer is the one drawn to. (Naming GL_BACK would be an
    // error here: SDL draws into a framebuffer object of its own.)
    Pixel p = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, &p);
    return p;
}

void SwapTestWindow()
{
    SDL_GL_SwapBuffers();
}
