// One Application per test process (the variable registry only grows), on the
// heap because it holds the 5 MB grid; optionally with its real window.
#pragma once

#include "app/Application.h"
#include "tests/common/TestEvents.h"

#include <gtest/gtest.h>

#include <GL/glu.h>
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

// Tests that draw the application's frames: the window opened once (a
// missing window fails the test at once, with SDL's reason) and every frame
// checked for OpenGL errors.
class AppWindowTest : public testing::Test {
protected:
    Application& app = TheApp();

    void SetUp() override
    {
        if (!app.screen) {
            ASSERT_TRUE(app.InitGraphics()) << "no window: " << SDL_GetError();
        }
    }

    // One pass without events. RenderFrame checks for errors before the
    // console is drawn and ends the loop on one; what the console, the
    // screenshots and the swap leave is only seen here.
    void Frame()
    {
        app.running = true;
        app.UpdateMovement();
        app.RenderFrame();
        const GLenum error = glGetError();
        EXPECT_EQ(error, (GLenum)GL_NO_ERROR) << "after the frame: " << gluErrorString(error);
        EXPECT_TRUE(app.running) << "the frame met an OpenGL error";
    }
};

// A terrain of a known seed with its marks made again, the camera above its
// centre: pictures that do not depend on the clock.
inline void UseSeededTerrain(Application& app, unsigned int seed)
{
    Terrain& t = app.terrain;
    t.GenerateFromSeed(seed, 0.0f, 100.0f, 2.5f);
    for (TerrainVertex& v : t.grid)
        v.active = false;
    t.Activate(0, 0, t.size - 1);
    app.PlaceCameraAboveCentre();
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

