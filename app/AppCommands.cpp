// The application's console commands: "polyCount", "terrain.generate",
// "camera.getPos" (each ignores its argument words); and the names of the
// view registered after every other: "terrain.lod", "terrain.pixelError",
// "camera.setPos", "hud.fps".
#include "app/Application.h"
#include "cvars/Numbers.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>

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

void RegisterViewNames(Application& app)
{
    app.lodMode = &RegisterCVar<int>("terrain.lod", 0, 0, 1,
        "1: draw with view-dependent detail (terrain.pixelError); 0: the quadtree or strips");
    // Above 0: at 0 every chunk would need its finest level; past a
    // hundred pixels nothing coarser is left to choose.
    app.pixelError = &RegisterCVar<float>("terrain.pixelError", 1.0f, 0.1f, 100.0f,
        "Largest on-screen height error in pixels with terrain.lod");
    RegisterCVar<CommandFunction>("camera.setPos", CameraSetPosCommand,
        "Places the camera: camera.setPos X Y Z [YAW PITCH] (degrees)");
    app.hudFps = &RegisterCVar<int>("hud.fps", 0, 0, 1,
        "1: shows frames per second, frame time and triangles drawn");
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
    if (app->lodMode && *app->lodMode)
        CurrentConsole->Printf("Polys: %i \t Verts: %lld", app->lod.triangles,
                               (long long)app->lod.vertices);
    else if (app->drawQuad)
        CurrentConsole->Printf("Polys: %i \t Verts: %lld", app->terrain.quadPolyCount,
                               app->terrain.quadVertexCount);
    else
        CurrentConsole->Printf("Polys: %i", app->polyCount);
    return true;
}

// New heights in place get marks of their own, as a terrain of a new size
// does: a mesh adapted to other heights is a wrong picture of these.
static void ActivateAfresh(Terrain& terrain)
{
    for (TerrainVertex& v : terrain.grid)
        v.active = false;
    terrain.Activate(0, 0, terrain.size - 1);
    terrain.countsTaken = false; // a new field for the quadtree's first-frame counts
    terrain.quadPolyCount = 0;
}

// Regenerates from the three generation variables, with the seed in
// terrain.seed or (when it is 0) one from the clock, at terrain.size samples
// per side, and puts the camera back above the centre. At an unchanged size
// the heights are made in place and the marks made again; a terrain of a new
// size is built aside with its own marks and taken in whole. A field whose
// heights are not all finite is refused and changes nothing.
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
        if (generated)
            ActivateAfresh(app->terrain);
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
    app->importedSources.clear();
    AfterImport(*app); // a generated terrain has no georeference: the drape goes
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

// X Y Z, optionally the yaw and then the pitch; every word is checked before
// anything moves. The angles go through the mouse look's own clamp and wrap.
bool CameraSetPosCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const size_t n = args ? args->size() : 0;
    float v[5] = {0, 0, 0, 0, 0};
    bool ok = n >= 3 && n <= 5;
    for (size_t i = 0; ok && i < n; i++)
        ok = ConsoleVars::ReadFloat((*args)[i], v[i]);
    if (!ok) {
        CurrentConsole->PrintError("Error: usage: camera.setPos X Y Z [YAW PITCH] (degrees)");
        return false;
    }
    Camera& c = app->camera;
    c.x = v[0];
    c.y = v[1];
    c.z = v[2];
    if (n >= 4) // fmod first: subtracting 360 at a time never ends for a huge yaw
        c.yaw = v[3] >= 360.0f ? (float)std::fmod((double)v[3], 360.0) : v[3];
    if (n >= 5)
        c.pitch = v[4];
    c.Rotate(0.0f, 0.0f);
    return true;
}
