// The global Application, constructed during static initialisation (the
// whole start-up sequence runs before main), and the program's entry: window,
// main loop, shut-down.
#include "app/Application.h"

#include <cstdio>
#include <exception>

static Application application;

int main(int, char**)
{
    if (!application.InitGraphics()) {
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
