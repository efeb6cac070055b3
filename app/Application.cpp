// Application: construction (the start-up sequence, run during static
// initialisation for the global object), InitGraphics (window and fixed
// OpenGL state) and RunFrame (one pass of the main loop).
#include "app/Application.h"

#include "console/Builtins.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdlib>
#include <cstring>

using ConsoleVars::RegisterCVar;

Application* CurrentApplication = nullptr;

// Far beyond any terrain's heights (a few hundred units): larger bases only
// cost the detail a float keeps.
const float kLargestBaseHeight = 100000.0f;

// Members are initialised in declaration order: the camera, the console (it
// registers its own settings), the terrain, then the seven variables in
// their registration order. The numbers are bounded to what they can mean:
// a randomness is a half-width (0 or more); a smoothness divides the
// displacement at every level, and below 0.1 it grows past any terrain
// within the 12 levels of a 4097 grid (0 makes it infinite).
Application::Application(bool terrainLater)
    : screen(nullptr),
      running(true),
      camera{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1},
      console(),
      terrain(),
      wireframe(RegisterCVar<bool>("wireframe", false, "Wireframe on/off")),
      lighting(RegisterCVar<bool>("lighting", true, "Lighting on/off")),
      drawNormals(RegisterCVar<bool>("drawNormals", false, "Draw Normals")),
      drawQuad(RegisterCVar<bool>("terrain.drawQuad", true, "Drawing using quadtree on/off")),
      baseHeight(RegisterCVar<float>("terrain.baseHeight", 0.0f, -kLargestBaseHeight, kLargestBaseHeight,
                                     "Base height at generation")),
      randScale(RegisterCVar<float>("terrain.randScale", 100.0f, 0.0f, 10000.0f, "Randomness of generation")),
      scaleDiv(RegisterCVar<float>("terrain.scaleDiv", 2.5f, 0.1f, 100.0f, "Smoothness of generation")),
      mouseCaptured(false),
      polyCount(0),
      quadMesh(), stripMesh(), normalsMesh(),
      replayPrepared(true),
      keyForward(false), keyLeft(false), keyBack(false), keyRight(false),
      terrainSeed(nullptr), terrainSize(nullptr), verticalScale(nullptr), importedScale(1.0f),
      lodMode(nullptr), pixelError(nullptr), hudFps(nullptr),
      colorMode(nullptr), sky(nullptr), fog(nullptr), hudPosition(nullptr), paletteSerial(0),
      renderer(nullptr), rendererChoice(SceneRenderer::Auto), sceneShaderRefused(false),
      shaderSceneDrawn(false)
{
    if (!CurrentApplication)
        CurrentApplication = this;

    RegisterAppCommands();
    // The console registers its built-in commands at its first use; taking
    // them now keeps the names below after every one of them.
    RegisterBuiltinCommands();
    terrainSeed = &RegisterCVar<int>("terrain.seed", 0, "Seed of the next terrain.generate (0: from the clock)");
    RegisterTerrainFileCommands();
    RegisterTerrainImportNames();
    RegisterViewNames(*this);
    RegisterInputCommands(console);
    RegisterLookNames(*this);
#ifndef __EMSCRIPTEN__
    remote.reset(new RemoteConsole(console));
#endif
    RegisterDrapeNames(*this);
    RegisterRendererName(*this);
    if (!terrainLater)
        MakeFirstTerrain();
}

void Application::MakeFirstTerrain()
{
    terrain.Generate(baseHeight, randScale, scaleDiv);
    terrain.Activate(0, 0, terrain.size - 1);
    PlaceCameraAboveCentre();
}

// The terrain is drawn kTerrainDrawOffset (256.5) off, so x = z = 0 lies
// between samples, not on the centre one: the height is taken where the
// camera is.
void Application::PlaceCameraAboveCentre()
{
    const int centre = terrain.size / 2;
    camera.x = 0.0f;
    camera.z = 0.0f;
    float ground = terrain.At(centre, centre).height;
    GroundUnderCamera(ground); // keeps the centre sample's where no data is below
    camera.y = ground + 10.0f;
}

// Without a display SDL falls back to a video driver that draws nowhere, and
// the program would run unseen with no way to end it but a signal. That
// counts as no window, unless the user asked for such a driver by name.
static bool OnScreenVideo()
{
    char driver[32] = "";
    if (getenv("SDL_VIDEODRIVER") || !SDL_VideoDriverName(driver, sizeof(driver)))
        return true;
    if (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0)
        return true;
    SDL_SetError("no display found (SDL fell back to its %s video driver)", driver);
    return false;
}

bool Application::InitGraphics()
{
    // Video (with its events) alone: sound, joysticks and the rest would
    // only lengthen the start, and without a sound card print noise.
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    if (!OnScreenVideo())
        return false;
    SDL_WM_SetCaption("terrainview", "terrainview"); // before the window, so it never shows untitled
    screen = SDL_SetVideoMode(kWindowWidth, kWindowHeight, 32,
                              SDL_HWSURFACE | SDL_OPENGL | SDL_ASYNCBLIT);
    if (!screen)
        return false;
    gl = QueryGLFeatures();

    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.3333333333333333, 1.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity(); // the light's position below is taken through it (a window made again keeps its context)
    glEnable(GL_DEPTH_TEST);

    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat noEmission[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    // w = 0: a directional light from (1, 1, 0), given under the identity
    // model-view so it stays fixed relative to the viewer.
    const GLfloat lightPosition[] = {1.0f, 1.0f, 0.0f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_EMISSION, noEmission);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glLoadIdentity();

    SDL_EnableUNICODE(1); // key events carry the character the console types
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void Application::RunFrame()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(event);
#ifndef __EMSCRIPTEN__
    remote->Poll(); // remote commands run here, between frames
#endif
    UpdateMovement();
    RenderFrame();
}
