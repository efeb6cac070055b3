// The start-up floor: a bare SDL window of the viewer's size and flags (SDL's
// video alone, as little as shows a window), cleared and swapped, then idle
// until it is told to quit. bench/startup.sh times both at their first swap.
#include <GL/gl.h>
#include <SDL.h>

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_WM_SetCaption("bare window", "bare window");
    if (!SDL_SetVideoMode(1024, 768, 32, SDL_HWSURFACE | SDL_OPENGL | SDL_ASYNCBLIT))
        return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_Quit();
    return 0;
}
