// One Application per test process (the variable registry only grows), on the
// heap because it holds the 5 MB grid; optionally with its real window.
#pragma once

#include "app/Application.h"
#include "tests/common/TestEvents.h"

#include <gtest/gtest.h>

#include <string>

inline Application& TheApp()
{
    static Application* app = new Application(); // leaked: lives to process exit
    return *app;
}

// The application after InitGraphics (window under Xvfb, fixed GL state).
inline Application& TheAppWithWindow()
{
    Application& app = TheApp();
    if (!app.screen && !app.InitGraphics())
        ADD_FAILURE() << "no window: " << SDL_GetError();
    return app;
}

// The newest displayed line of a kind (Log: output that is not the echo of
// the command).
inline std::string LastOutput(const DropConsole& console, LineKind kind = Log)
{
    for (const ConsoleLine& line : console.lines)
        if (line.display && line.kind == kind)
            return line.text;
    return "(none)";
}

// Runs a line as if typed; returns the newest output line.
inline std::string Execute(Application& app, const std::string& line)
{
    app.console.lineLeft = line;
    app.console.lineRight.clear();
    app.console.ExecuteCommandLine(true);
    app.console.lineLeft.clear();
    return LastOutput(app.console);
}

// Every sample at height 0 with the normal straight up.
inline void MakeFlat(Terrain& terrain)
{
    for (TerrainVertex& v : terrain.grid) {
        v.height = 0.0f;
        v.normal = Vec3{0.0f, 1.0f, 0.0f};
    }
    terrain.Changed();
}

