// The global Application, constructed during static initialisation (its
// variables and commands; the first terrain is made in main, beside opening
// the window), and the program's entry: window, main loop, shut-down.
#include "app/Application.h"

#include <cstdio>
#include <thread>

// The allocator's settings first (see KeepFrameMemory), before the
// Application below, the first object of this file, allocates anything.
static const bool frameMemoryKept = (KeepFrameMemory(), true);

static Application application(true);

int main(int, char**)
{
    // The first terrain is made on a second core while the window opens.
    std::thread firstTerrain([] { application.MakeFirstTerrain(); });
    const bool window = application.InitGraphics();
    firstTerrain.join();
    if (!window) {
        fprintf(stderr, "terrainview: could not open the window: %s\n", SDL_GetError());
        return -1;
    }
    while (application.running)
        application.RunFrame();
    SDL_Quit();
    return 0;
}
