// The global Application, constructed during static initialisation (its
// variables and commands; the first terrain is made in main, beside opening
// the window), and the program's entry: window, main loop, shut-down.
#include "app/Application.h"

#include <cstdio>
#include <exception>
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
    // An exception out of a frame ends the viewer the ordinary way, so that
    // the console still saves its history, settings, aliases and bindings
    // (the static application's destructor) instead of the process aborting.
    int status = 0;
    while (application.running) {
        try {
            application.RunFrame();
        } catch (const std::exception& e) {
            fprintf(stderr, "terrainview: a frame failed (%s); ending.\n", e.what());
            application.running = false;
            status = 1;
        } catch (...) {
            fprintf(stderr, "terrainview: a frame failed; ending.\n");
            application.running = false;
            status = 1;
        }
    }
    SDL_Quit();
    return status;
}
