#define GL_GLEXT_PROTOTYPES
#include "tests/common/TestWindow.h"

#include <GL/glext.h>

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

// SDL draws into a framebuffer object of its own and at the swap copies it
// into the window's back buffer, which then goes to the screen. With that
// object bound the window's buffers cannot even be named (GL_FRONT is an
// invalid operation). The window's front buffer reads black under Mesa's
// software renderer; its back buffer keeps what was swapped (checked against
// the X window's own pixels).
void ReadShownPixels(int x, int y, int width, int height, unsigned char* rgb)
{
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glReadBuffer((GLenum)readBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)bound);
}

void SwapTestWindow()
{
    SDL_GL_SwapBuffers();
}
