// How the scene looks beyond the mesh: "terrain.colors", "terrain.palette",
// "sky", "fog" (and after them "camera.where", "hud.position", "camera.fit",
// Where.cpp). Colours are prepared on the terrain by RefreshColors when it,
// the mode or the palette changed, never per frame; the sky is a dome of a
// few hundred vertices around the camera, drawn behind everything; the fog
// is OpenGL's linear fog towards the sky's horizon colour.
#include "app/Application.h"

#include "terrain/TerrainColors.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// The last good terrain.colors, put back when 3 is asked for with nothing draped.
static int lastColors = 0;

static void ColorsChanged(const int& mode)
{
    Application* app = CurrentApplication;
    if (mode != 3 || (app && app->drape.texture != 0)) {
        lastColors = mode;
        return;
    }
    if (app && app->colorMode)
        *app->colorMode = lastColors;
    if (CurrentConsole)
        CurrentConsole->PrintError("Error: terrain.colors 3 needs an image draped first (terrain.drape FILE).");
}

void RegisterLookNames(Application& app)
{
    app.colorMode = &RegisterCVar<int>("terrain.colors", 0, 0, 3,
        "0: colours from normals; 1: elevation palette (terrain.palette); 2: grey relief; "
        "3: the draped image (terrain.drape)", ColorsChanged);
    RegisterCVar<CommandFunction>("terrain.palette", TerrainPaletteCommand,
        "terrain.palette FILE: elevation colours from a colour file (gdaldem color-relief format); "
        "alone: the built-in palette");
    DropConsole::MarkFileCommand("terrain.palette");
    app.sky = &RegisterCVar<int>("sky", 0, 0, 1, "0: black behind the terrain; 1: a sky gradient");
    app.fog = &RegisterCVar<float>("fog", 0.0f, 0.0f, 1.0e6f,
        "Distance in units at which the terrain fades into the horizon (0: no fog)");
    RegisterCVar<CommandFunction>("camera.where", CameraWhereCommand,
        "Prints where the camera is: latitude, longitude and heights for georeferenced data, else units");
    app.hudPosition = &RegisterCVar<int>("hud.position", 0, 0, 1,
        "1: shows what camera.where prints under hud.fps");
    RegisterCVar<CommandFunction>("camera.fit", CameraFitCommand,
        "Places the camera south of the terrain with all of it in view");
}

bool TerrainPaletteCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    if (!args || args->empty()) {
        app->palette = Palette{};
        app->paletteFile.clear();
        app->paletteSerial++;
        CurrentConsole->Printf("Palette: built-in");
        return true;
    }
    const std::string& name = (*args)[0];
    Palette read;
    int line = 0;
    std::string reason;
    if (!ReadPaletteFile(name, read, line, reason)) {
        if (line == 0)
            CurrentConsole->PrintError("Error: could not read palette \"%s\": %s.", name.c_str(), reason.c_str());
        else
            CurrentConsole->PrintError("Error: palette \"%s\" line %d: %s; the palette is unchanged.",
                                       name.c_str(), line, reason.c_str());
        return false;
    }
    app->palette = read;
    app->paletteFile = name;
    app->paletteSerial++;
    CurrentConsole->Printf("Palette \"%s\": %d colour stops", name.c_str(), (int)read.stops.size());
    return true;
}

void Application::RefreshColors()
{
    const int mode = colorMode ? *colorMode : 0;
    PreparedColors& p = preparedColors;
    if (p.heightsRevision == terrain.heightsRevision && p.mode == mode && p.paletteSerial == paletteSerial)
        return;
    p.mode = mode;
    p.paletteSerial = paletteSerial;
    // Normal colours are computed as drawn: nothing to prepare or to mark changed.
    if (mode != 0 || terrain.tint.mode != ColorMode::Normals)
        ComputeColors(terrain, (ColorMode)mode, palette.stops.empty() ? nullptr : &palette);
    if (mode == 3)
        RefillDrape();
    p.heightsRevision = terrain.heightsRevision;
}

// Drawn after the terrain at the far end of the depth range, so only the
// pixels the terrain left are filled (under a software renderer a filled
// pixel costs as much as any).
void Application::DrawSky()
{
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(1.0, 1.0);
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPushMatrix(); // the frame's view has the terrain's offset: the dome goes round the camera
    glTranslatef(camera.x + kTerrainDrawOffset, camera.y, camera.z + kTerrainDrawOffset);
    for (const auto& strip : SkyDome()) {
        glBegin(GL_TRIANGLE_STRIP);
        for (const SkyPoint& p : strip) {
            glColor3fv(p.rgb);
            glVertex3fv(p.xyz);
        }
        glEnd();
    }
    glPopMatrix();
    glPopAttrib();
}

// Linear from a quarter of the distance, so what is near keeps its colours.
void Application::BeginFog()
{
    if (!fog || *fog <= 0.0f)
        return;
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat horizon[4] = {kSkyHorizon[0], kSkyHorizon[1], kSkyHorizon[2], 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, *fog * 0.25f);
    glFogf(GL_FOG_END, *fog);
    glFogfv(GL_FOG_COLOR, sky && *sky ? horizon : black);
    glEnable(GL_FOG);
}

void Application::EndFog()
{
    glDisable(GL_FOG);
}
