/*
 * Keeps one SDL2 window and one GL context in the file's statics. OpenTestWindow creates the
 * window once, then asks UseContext for a compatibility context. UseContext sets the asked profile
 * and version, deletes any old context, and makes the new one current with a whole-window
 * viewport. ReadPixel and SwapTestWindow act on whichever context is current.
 */
#define GL_GLEXT_PROTOTYPES
#include "tests/contexts/Contexts.h"

#include <GL/glext.h>

#include <SDL.h>
#include <cstdio>

static SDL_Window* window = nullptr;
static SDL_GLContext context = nullptr;
static int windowWidth = 0, windowHeight = 0;

bool OpenTestWindow(int width, int height)
{
    // A second call keeps the first window and its size, whatever width and height it is given.
    if (window)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    window = SDL_CreateWindow("console test", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window) {
        fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return false;
    }
    windowWidth = width;
    windowHeight = height;
    return UseContext(ContextKind::Compatibility);
}

bool UseContext(ContextKind kind)
{
    // With no window yet, opening it makes a compatibility context whatever kind was asked for.
    if (!window)
        return OpenTestWindow();
    struct Asked {
        int profile, major, minor;
    };
    const Asked asked = kind == ContextKind::Core33 ? Asked{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}
                        : kind == ContextKind::ES30 ? Asked{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}
                                                    : Asked{SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 2, 1};
    // The attributes take effect only for contexts created after they are set, so they come before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, asked.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, asked.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, asked.minor);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (context) {
        // The old context is released from the window before it is deleted, so no deleted context
        // stays current.
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    glViewport(0, 0, windowWidth, windowHeight);
    return true;
}

// RGBA: the one format an ES context must read.
Pixel ReadPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel{rgba[0], rgba[1], rgba[2]};
}

void SwapTestWindow()
{
    SDL_GL_SwapWindow(window);
}
