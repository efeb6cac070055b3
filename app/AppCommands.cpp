// The application's console commands: "polyCount", "terrain.generate",
// "camera.getPos". Each ignores its argument words.
#include "app/Application.h"

#include <cstdio>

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
// terrain.seed or (when it is 0) one from the clock, and puts the camera back
// above the centre. The activation marks stay those of the start-up terrain.
bool GenerateCommand(std::vector<std::string>*)
{
    ConsoleReady(); // only reports: generating needs no console
    Application* app = CurrentApplication;
    if (!app)
        return false;
    if (app->terrainSeed && *app->terrainSeed != 0)
        app->terrain.GenerateFromSeed((unsigned int)*app->terrainSeed, app->baseHeight,
                                      app->randScale, app->scaleDiv);
    else
        app->terrain.Generate(app->baseHeight, app->randScale, app->scaleDiv);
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
