// The global Application, constructed during static initialisation (the
// whole start-up sequence runs before main), and the program's entry: window,
// main loop, shut-down.
#include "app/Application.h"

#include <cstdio>

// The allocator's settings first (see KeepFrameMemory), before the
// Application below, the first object of this file, allocates anything.
static const bool frameMemoryKept = (KeepFrameMemory(), true);

static Application application;

int main(int, char**)
{
    if (!application.InitGraphics()) {
        fprintf(stderr, "terrainview: could not open the window: %s\n", SDL_GetError());
        return -1;
    }
    while (application.running)
        application.RunFrame();
    SDL_Quit();
    return 0;
}
