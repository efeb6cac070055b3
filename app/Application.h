// The application: window and fixed OpenGL state, main-loop pass, camera,
// input, frame rendering and the application's console variables and commands.
//
//   Application.cpp  construction (the start-up sequence), InitGraphics, RunFrame
//   Camera.cpp       Camera
//   Input.cpp        HandleEvent, UpdateMovement
//   Render.cpp       RenderFrame
//   AppCommands.cpp  polyCount, terrain.generate, camera.getPos
//   main.cpp         the global Application and main
#pragma once

#include "app/Camera.h"
#include "console/DropConsole.h"
#include "terrain/Terrain.h"

#include <SDL.h>

const int kWindowWidth = 1024;
const int kWindowHeight = 768;

class Application {
public:
    SDL_Surface* screen;
    bool running;
    Camera camera;
    DropConsole console;
    Terrain terrain;
    bool& wireframe;   // "wireframe"
    bool& lighting;    // "lighting"
    bool& drawNormals; // "drawNormals"
    bool& drawQuad;    // "terrain.drawQuad"
    float& baseHeight; // "terrain.baseHeight"
    float& randScale;  // "terrain.randScale"
    float& scaleDiv;   // "terrain.scaleDiv"
    bool mouseCaptured;
    int polyCount; // triangles counted by the strip path
    bool keyForward, keyLeft, keyBack, keyRight;

    // The start-up sequence: variables, commands, first terrain, activation,
    // camera placement. Runs during static initialisation for the global.
    Application();

    bool InitGraphics();
    // One pass of the main loop: all pending events, movement, rendering.
    void RunFrame();
    void HandleEvent(const SDL_Event& event);
    void UpdateMovement();
    void RenderFrame();
    // Camera x = 0, z = 0, 10 units above the centre sample.
    void PlaceCameraAboveCentre();
};

// The application the commands act on: the first one constructed.
extern Application* CurrentApplication;

// Application commands (AppCommands.cpp).
void RegisterAppCommands();
bool PolyCountCommand(std::vector<std::string>* args);
bool GenerateCommand(std::vector<std::string>* args);
bool CameraPosCommand(std::vector<std::string>* args);
