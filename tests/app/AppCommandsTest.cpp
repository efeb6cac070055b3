// Start-up state, the fixed OpenGL state of InitGraphics, and the
// application's commands as typed at the console.
#include "tests/app/AppFixture.h"

#include <GL/gl.h>
#include <string>

using ConsoleVars::CVarHelp;
using ConsoleVars::CVarValue;

TEST(Startup, CameraAboveCentreLookingAlongX)
{
    Application& app = TheApp();
    EXPECT_EQ(app.camera.yaw, 0.0f);
    EXPECT_EQ(app.camera.pitch, 0.0f);
    EXPECT_EQ(app.camera.speed, 1);
    EXPECT_EQ(app.camera.x, 0.0f);
    EXPECT_EQ(app.camera.z, 0.0f);
    // x = z = 0 lies between samples 256 and 257 of both directions: 10
    // above the ground there, as camera.where tells it.
    const Terrain& t = app.terrain;
    const float ground = 0.25f * (t.At(256, 256).height + t.At(256, 257).height + t.At(257, 256).height +
                                  t.At(257, 257).height);
    EXPECT_NEAR(app.camera.y, ground + 10.0f, 1e-3f);
    const std::string where = Execute(app, "camera.where");
    EXPECT_EQ(where.substr(where.rfind(", ")), ", 10.0 above ground") << where;
    EXPECT_TRUE(app.running);
    EXPECT_EQ(app.screen, nullptr);
    EXPECT_FALSE(app.mouseCaptured || app.keyForward || app.keyLeft || app.keyBack || app.keyRight);
    EXPECT_EQ(CurrentApplication, &app);
    EXPECT_EQ(CurrentConsole, &app.console);
    EXPECT_TRUE(app.terrain.At(256, 256).active); // activated over the whole grid
}

TEST(Startup, VariablesWithDefaultsAndHelp)
{
    struct Row { const char* name; const char* value; const char* help; };
    const Row rows[] = {
        {"wireframe", "0", "Wireframe on/off"},
        {"lighting", "1", "Lighting on/off"},
        {"drawNormals", "0", "Draw Normals"},
        {"terrain.drawQuad", "1", "Drawing using quadtree on/off"},
        {"terrain.baseHeight", "0", "Base height at generation"},
        {"terrain.randScale", "100", "Randomness of generation"},
        {"terrain.scaleDiv", "2.5", "Smoothness of generation"},
        {"polyCount", nullptr, "Get the current polygon count"},
        {"terrain.generate", nullptr, "Generates a new terrain with arguments (baseHeight, randScale, scaleDiv)"},
        {"camera.getPos", nullptr, "Gets the current position of the camera"},
    };
    Application& app = TheApp();
    for (const Row& r : rows) {
        EXPECT_EQ(CVarHelp(r.name), r.help) << r.name;
        ConsoleVars::TrieNode* leaf = ConsoleVars::GetTrie().Find(r.name);
        ASSERT_NE(leaf, nullptr) << r.name;
        EXPECT_EQ(ConsoleVars::IsCommand(leaf), r.value == nullptr) << r.name;
        if (r.value) {
            EXPECT_EQ(ConsoleVars::RecordOf(leaf)->ValueText(), r.value) << r.name;
        }
    }
    // The members read the registry's storage itself.
    EXPECT_EQ(&app.wireframe, &CVarValue<bool>("wireframe"));
    EXPECT_EQ(&app.scaleDiv, &CVarValue<float>("terrain.scaleDiv"));
}

TEST(Startup, InitGraphicsFixedState)
{
    Application& app = TheAppWithWindow();
    ASSERT_NE(app.screen, nullptr);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL})
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
    GLfloat position[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 1.0f);
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_EQ(position[3], 0.0f); // directional
    GLint colorMaterial;
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &colorMaterial);
    EXPECT_EQ(colorMaterial, GL_AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// Rows run in order in one process: the quadtree counts are taken once.
TEST(AppCommands, PolyCountOnBothPaths)
{
    Application& app = TheAppWithWindow();
    EXPECT_EQ(Execute(app, "polyCount"), "Polys: 0 \t Verts: 0"); // no quadtree frame yet

    app.drawQuad = false;
    app.RenderFrame();
    EXPECT_EQ(Execute(app, "polyCount"), "Polys: 525312");

    app.drawQuad = true;
    app.RenderFrame();
    app.RenderFrame();
    const std::string want = "Polys: " + std::to_string(app.terrain.quadPolyCount) +
                             " \t Verts: " + std::to_string(app.terrain.quadVertexCount);
    EXPECT_EQ(Execute(app, "polyCount"), want);
    EXPECT_GT(app.terrain.quadPolyCount, 0);
}

// The vertex count runs on past 2^31 and 2^32 (minutes of flight) and is
// printed whole; the triangle count of the first frame is unaffected.
TEST(AppCommands, PolyCountPastTwoToThe31)
{
    Application& app = TheAppWithWindow();
    app.drawQuad = true;
    app.RenderFrame();
    const int polys = app.terrain.quadPolyCount;
    const long long perFrame = app.terrain.quadVertexCount;
    for (const long long start : {2147483647LL, 4294967295LL, 6000000000LL}) {
        app.terrain.quadVertexCount = start;
        app.RenderFrame();
        EXPECT_EQ(app.terrain.quadVertexCount, start + perFrame) << start;
        EXPECT_EQ(Execute(app, "polyCount"),
                  "Polys: " + std::to_string(polys) + " \t Verts: " + std::to_string(start + perFrame))
            << start;
    }
}

TEST(AppCommands, CameraGetPos)
{
    struct Row { float x, y, z; const char* text; };
    const Row rows[] = {
        {0, 10, 0, "Camera Pos: (0.00, 10.00, 0.00)"},
        {1.234f, -5.678f, 100, "Camera Pos: (1.23, -5.68, 100.00)"},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        app.camera.x = r.x;
        app.camera.y = r.y;
        app.camera.z = r.z;
        EXPECT_EQ(Execute(app, "camera.getPos"), r.text);
    }
}

// Extra words change nothing; the camera goes 10 above the new ground at the centre and
// keeps its angles and speed.
TEST(AppCommands, GenerateIgnoresWordsAndPlacesCamera)
{
    Application& app = TheAppWithWindow();
    for (const char* line : {"terrain.generate", "terrain.generate 5 500 9"}) {
        MakeFlat(app.terrain);
        app.camera = Camera{33, -12, 40, 50, 60, 7};
        app.baseHeight = 1000.0f; // far from the flat 0: the new heights show it
        Execute(app, line);
        float centre = 0.0f;
        ASSERT_TRUE(GroundHeight(app.terrain, kTerrainDrawOffset, kTerrainDrawOffset, centre));
        EXPECT_GT(centre, 500.0f) << line;
        EXPECT_EQ(app.camera.x, 0.0f) << line;
        EXPECT_EQ(app.camera.z, 0.0f) << line;
        EXPECT_EQ(app.camera.y, centre + 10.0f) << line;
        EXPECT_EQ(app.camera.yaw, 33.0f) << line;
        EXPECT_EQ(app.camera.pitch, -12.0f) << line;
        EXPECT_EQ(app.camera.speed, 7) << line;
    }
}

// Without a console the commands say so on stderr; the two that print give
// up, generating goes on.
TEST(AppCommands, NoConsole)
{
    struct Row { const char* name; ConsoleVars::CommandFunction command; bool result; };
    const Row rows[] = {
        {"polyCount", PolyCountCommand, false},
        {"camera.getPos", CameraPosCommand, false},
        {"terrain.generate", GenerateCommand, true},
    };
    Application& app = TheApp();
    DropConsole* const saved = CurrentConsole;
    CurrentConsole = nullptr;
    for (const Row& r : rows) {
        app.camera.y = -1000.0f;
        testing::internal::CaptureStderr();
        const bool result = r.command(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: console has not been initialized!\n") << r.name;
        EXPECT_EQ(result, r.result) << r.name;
        EXPECT_EQ(app.camera.y == -1000.0f, !r.result) << r.name; // only generate moved it
    }
    CurrentConsole = saved;
    EXPECT_TRUE(app.console.lines.empty());
}

// Every number of the viewer stays within what it can mean: a value outside
// is clamped and the console says so; a value inside is taken as typed.
// (terrain.size keeps its own rule: one of the sizes, or the last good one;
// terrain.verticalScale refuses what it cannot use: TerrainImport.VerticalScaleRefusals.)
TEST(Variables, NumbersKeptWithinTheirMeaning)
{
    struct Row { const char* line; const char* name; const char* value; const char* note; };
    const Row rows[] = {
        {"terrain.pixelError = 0", "terrain.pixelError", "0.1",
         "Log: terrain.pixelError is bounded to [0.1, 100]: 0 clamped to 0.1"},
        {"terrain.pixelError = -1", "terrain.pixelError", "0.1",
         "Log: terrain.pixelError is bounded to [0.1, 100]: -1 clamped to 0.1"},
        {"terrain.pixelError = 2.5", "terrain.pixelError", "2.5", nullptr},
        {"terrain.lod = 2", "terrain.lod", "1", "Log: terrain.lod is bounded to [0, 1]: 2 clamped to 1"},
        {"hud.fps = -1", "hud.fps", "0", "Log: hud.fps is bounded to [0, 1]: -1 clamped to 0"},
        {"terrain.verticalScale = 3", "terrain.verticalScale", "3", nullptr},
        {"terrain.verticalScale = 0.001", "terrain.verticalScale", "0.01",
         "Log: terrain.verticalScale is bounded to [0.01, 100]: 0.001 clamped to 0.01"},
        {"terrain.verticalScale = 500", "terrain.verticalScale", "100",
         "Log: terrain.verticalScale is bounded to [0.01, 100]: 500 clamped to 100"},
        {"terrain.verticalScale = 1e30", "terrain.verticalScale", "100",
         "Log: terrain.verticalScale is bounded to [0.01, 100]: 1e+30 clamped to 100"},
        {"terrain.verticalScale = 0.01", "terrain.verticalScale", "0.01", nullptr},
        {"terrain.verticalScale = 100", "terrain.verticalScale", "100", nullptr},
        {"terrain.scaleDiv = 0", "terrain.scaleDiv", "0.1",
         "Log: terrain.scaleDiv is bounded to [0.1, 100]: 0 clamped to 0.1"},
        {"terrain.scaleDiv = 0.5", "terrain.scaleDiv", "0.5", nullptr}, // rougher every level: meaningful
        {"terrain.randScale = -5", "terrain.randScale", "0",
         "Log: terrain.randScale is bounded to [0, 10000]: -5 clamped to 0"},
        {"terrain.randScale = 0", "terrain.randScale", "0", nullptr},
        {"terrain.baseHeight = -1e9", "terrain.baseHeight", "-100000",
         "Log: terrain.baseHeight is bounded to [-100000, 100000]: -1e+09 clamped to -100000"},
        {"terrain.baseHeight = -50", "terrain.baseHeight", "-50", nullptr},
    };
    Application& app = TheApp();
    for (const Row& r : rows) {
        app.console.lines.clear();
        Execute(app, r.line);
        EXPECT_EQ(Execute(app, r.name), std::string(r.name) + " = " + r.value) << r.line;
        bool noted = false;
        for (const ConsoleLine& line : app.console.lines)
            noted = noted || (r.note && line.kind == Log && "Log: " + line.text == r.note);
        EXPECT_EQ(noted, r.note != nullptr) << r.line;
    }
    EXPECT_EQ(app.terrain.size, 513); // nothing regenerated
}
