// The application's console commands: "polyCount", "terrain.generate",
// "camera.getPos". Each ignores its argument words.
#include "app/Application.h"

#include <cstdio>
#include <ctime>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

void RegisterAppCommands()
{
    RegisterCVar<CommandFunction>("polyCount", PolyCountCommand,
                                  "Get the current polygon count");
    RegisterCVar<CommandFunction>("terrain.generate", GenerateCommand,
                                  "Generates a new terrain with arguments (baseHeight, randScale, scaleDiv)");
    RegisterCVar<CommandFunction>("camera.getPos", CameraPosCommand,
                                  "Gets the current position of the camera");
}

bool ConsoleReady()
{
    if (CurrentConsole)
        return true;
    fprintf(stderr, "ERROR: console has not been initialized!\n");
    return false;
}

bool PolyCountCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    if (app->drawQuad)
        CurrentConsole->Printf("Polys: %i \t Verts: %lld", app->terrain.quadPolyCount,
                               app->terrain.quadVertexCount);
    else
        CurrentConsole->Printf("Polys: %i", app->polyCount);
    return true;
}

// Regenerates from the three generation variables, with the seed in
// terrain.seed or (when it is 0) one from the clock, at terrain.size samples
// per side, and puts the camera back above the centre. At an unchanged size
// the activation marks stay as they are; a terrain of a new size is built
// aside with its own marks and taken in whole. A field whose heights are not
// all finite is refused and changes nothing.
bool GenerateCommand(std::vector<std::string>*)
{
    ConsoleReady(); // only reports: generating needs no console
    Application* app = CurrentApplication;
    if (!app)
        return false;
    const unsigned int seed = app->terrainSeed && *app->terrainSeed != 0 ? (unsigned int)*app->terrainSeed
                                                                         : (unsigned int)time(nullptr);
    const int size = app->terrainSize ? *app->terrainSize : app->terrain.size;
    bool generated;
    if (size == app->terrain.size) {
        generated = app->terrain.GenerateFromSeed(seed, app->baseHeight, app->randScale, app->scaleDiv);
    } else {
        if (!MemoryAllows(TerrainBytes(size))) {
            if (CurrentConsole)
                CurrentConsole->PrintError("Error: not enough memory for a %d x %d terrain; the terrain is unchanged.",
                                           size, size);
            return false;
        }
        Terrain next(size);
        generated = next.GenerateFromSeed(seed, app->baseHeight, app->randScale, app->scaleDiv);
        if (generated) {
            next.Activate(0, 0, size - 1);
            app->terrain.TakeTerrain(next);
        }
    }
    if (!generated) {
        if (CurrentConsole)
            CurrentConsole->PrintError("Error: terrain.generate made heights that are not finite numbers "
                                       "(terrain.scaleDiv %g, terrain.randScale %g, terrain.baseHeight %g); "
                                       "the terrain is unchanged.",
                                       app->scaleDiv, app->randScale, app->baseHeight);
        return false;
    }
    app->importedFile.clear();
    app->PlaceCameraAboveCentre();
    return true;
}

bool CameraPosCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const Camera& c = app->camera;
    CurrentConsole->Printf("Camera Pos: (%.2f, %.2f, %.2f)", c.x, c.y, c.z);
    return true;
}
