// The scene drawn with shaders against the fixed-function pipeline in one
// compatibility context, pixel by pixel, for every kind of scene; renderer
// switched back and forth, refused values, kept in the settings file; the
// scene's objects released and forgotten with the context.
#include "tests/app/AppFixture.h"
#include "tests/common/GeoFixtures.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 1024, kHeight = 768;

std::vector<unsigned char> ShownFrame()
{
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    ReadShownPixels(0, 0, kWidth, kHeight, rgb.data());
    return rgb;
}

// One frame with the hud.fps figure held still, so both pictures show the
// same text.
void DrawFrame(Application& app)
{
    app.frameClock.last = 0;
    app.frameClock.shownMs = 20.0;
    app.running = true;
    app.UpdateMovement();
    app.RenderFrame();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(app.running) << "the frame met an OpenGL error";
}

// The frame as drawn with `renderer`; level-of-detail scenes are drawn until
// every chunk the view wants is built. Without multiDraw the shader path
// draws as in ES and WebGL 2 (restart indices, a call per strip, the chunks
// joined); without baseVertex as in OpenGL 3.0 and 3.1 (the chunks' strips
// offset into one list).
std::vector<unsigned char> Picture(Application& app, SceneRenderer renderer, bool multiDraw = true,
                                   bool baseVertex = true)
{
    app.rendererChoice = renderer;
    for (int frame = 0; frame < 400; frame++) {
        if (app.sceneShader.created) {
            app.sceneShader.multiDraw = multiDraw;
            app.sceneShader.baseVertex = baseVertex && app.sceneShader.glVersion >= 32;
        }
        DrawFrame(app);
        const bool settled = !(app.lodMode && *app.lodMode) || (!app.lod.waiting && app.lod.built == 0);
        if (frame >= 1 && settled)
            break;
    }
    EXPECT_EQ(app.shaderSceneDrawn, renderer == SceneRenderer::Shader);
    return ShownFrame();
}

// "" when at least 99.5 % of the pixels are within 2 levels in every channel;
// else how many are not and the first of them.
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int off = 0;
    std::ostringstream listed;
    for (int i = 0; i < kWidth * kHeight; i++) {
        int most = 0;
        for (int c = 0; c < 3; c++)
            most = std::max(most, std::abs(a[3 * i + c] - b[3 * i + c]));
        if (most <= 2)
            continue;
        if (off++ < 20)
            listed << "  (" << i % kWidth << ", " << i / kWidth << "): fixed " << (int)a[3 * i] << " "
                   << (int)a[3 * i + 1] << " " << (int)a[3 * i + 2] << ", shader " << (int)b[3 * i] << " "
                   << (int)b[3 * i + 1] << " " << (int)b[3 * i + 2] << "\n";
    }
    if (off <= kWidth * kHeight / 200)
        return "";
    return std::to_string(off) + " pixels differ by more than 2 levels:\n" + listed.str();
}

// Every variable the scenes change, back at its default; a seeded terrain.
void Reset(Application& app)
{
    for (const char* line : {"wireframe = 0", "drawNormals = 0", "lighting = 1", "terrain.drawQuad = 1",
                             "terrain.lod = 0", "terrain.colors = 0", "terrain.palette", "sky = 0",
                             "fog = 0", "hud.fps = 0", "hud.position = 0"})
        Execute(app, line);
    UseSeededTerrain(app, 7);
}

// How many pixels are not the clear colour: a scene that shows something.
int Drawn(const std::vector<unsigned char>& rgb, const unsigned char clear[3])
{
    int drawn = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        drawn += rgb[i] != clear[0] || rgb[i + 1] != clear[1] || rgb[i + 2] != clear[2];
    return drawn;
}

} // namespace

TEST(SceneShader, EverySceneDrawsTheFixedPipelinesPicture)
{
    Application& app = TheAppWithWindow();
    WriteFile("ramp.txt", "0 20 40 160\n40 90 160 60\n120 200 180 120\n300 250 250 250\n");
    // Heights in metres from 0 (the sea) up to a hill of 400 in the middle.
    std::string asc = "ncols 9\nnrows 9\nxllcorner 1000\nyllcorner 2000\ncellsize 30\n";
    for (int r = 0; r < 9; r++) {
        for (int c = 0; c < 9; c++) {
            const int d = std::max(std::abs(r - 4), std::abs(c - 4));
            asc += std::to_string(d >= 3 ? 0 : 400 - 130 * d) + (c < 8 ? " " : "\n");
        }
    }
    WriteFile("island.asc", asc);
    // A slope of 129 x 129 samples, its west half under an image of fine
    // stripes and squares (a texel a sample: the filters and the mip-map
    // level show), its east half in the palette's colours.
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0,
                   [](int x, int y, unsigned char* rgb) {
                       rgb[0] = (unsigned char)(x * 4), rgb[1] = (unsigned char)(255 - y * 2);
                       rgb[2] = ((x / 4 + y / 4) % 2) ? 230 : 30;
                   },
                   UtmWkt());
    // A real survey with no data around it: nothing drawn past its outline.
    const char* const survey = "/work/shared/data/dem/hugo-site.asc";
    const std::string importSurvey = std::string("terrain.import ") + survey;
    struct Row { const char* scene; std::vector<const char*> lines; const char* needs = nullptr; };
    const Row rows[] = {
        {"default terrain above the centre", {}},
        {"the whole terrain", {"camera.fit"}},
        {"unlit", {"camera.fit", "lighting = 0"}},
        {"wireframe", {"camera.fit", "wireframe = 1"}},
        {"normals overlay", {"drawNormals = 1"}},
        {"colours 1", {"camera.fit", "terrain.colors = 1"}},
        {"colours 2", {"camera.fit", "terrain.colors = 2"}},
        {"a palette", {"camera.fit", "terrain.colors = 1", "terrain.palette ramp.txt"}},
        {"sky", {"camera.setPos 0 60 -300 90 5", "sky = 1"}},
        {"fog near", {"camera.fit", "fog = 900"}},
        {"fog far, under the sky", {"camera.setPos 0 60 -300 90 5", "sky = 1", "fog = 1500"}},
        {"level of detail with skirts", {"camera.setPos 0 120 -300 90 -20", "terrain.lod = 1"}},
        {"level of detail, wireframe", {"camera.setPos 0 120 -300 90 -20", "terrain.lod = 1", "wireframe = 1"}},
        {"strips", {"camera.fit", "terrain.drawQuad = 0"}},
        {"strips, wireframe", {"camera.fit", "terrain.drawQuad = 0", "wireframe = 1"}},
        {"an import with sea level", {"terrain.import island.asc", "terrain.colors = 1", "camera.fit"}},
        {"HUD lines", {"camera.fit", "hud.fps = 1", "hud.position = 1"}},
        {"a drape", {"terrain.import ground.tif", "terrain.drape west.tif", "camera.fit"}},
        {"a drape, strips", {"terrain.import ground.tif", "terrain.drape west.tif", "camera.fit",
                             "terrain.drawQuad = 0"}},
        {"a drape, level of detail", {"terrain.import ground.tif", "terrain.drape west.tif",
                                      "camera.setPos 0 80 -300 90 -10", "terrain.lod = 1"}},
        {"a drape, unlit, fog under the sky", {"terrain.import ground.tif", "terrain.drape west.tif",
                                               "camera.setPos 0 80 -300 90 -10", "lighting = 0", "sky = 1",
                                               "fog = 500"}},
        {"fog over the large triangles of a gentle slope",
         {"terrain.import ground.tif", "terrain.colors = 1", "camera.setPos 0 80 -300 90 -10", "fog = 500"}},
        {"a survey's outline, quadtree", {importSurvey.c_str(), "camera.fit"}, survey},
        {"a survey's outline, strips", {importSurvey.c_str(), "camera.fit", "terrain.drawQuad = 0"}, survey},
        {"a survey's outline, level of detail", {importSurvey.c_str(), "camera.fit", "terrain.lod = 1"}, survey},
        {"a survey's outline, wireframe chunks and normals",
         {importSurvey.c_str(), "camera.fit", "terrain.lod = 1", "wireframe = 1", "drawNormals = 1"}, survey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        if (row.needs && !FileExists(row.needs)) {
            printf("%s: skipped, %s is absent\n", row.scene, row.needs);
            continue;
        }
        Reset(app);
        for (const char* line : row.lines)
            Execute(app, line);
        app.console.notify.Clear(); // the lines' echoes would fade between the two pictures
        const std::vector<unsigned char> fixed = Picture(app, SceneRenderer::Fixed);
        const unsigned char clear[3] = {0, 0, 0};
        EXPECT_GT(Drawn(fixed, clear), kWidth * kHeight / 50) << "the scene shows little";
        EXPECT_EQ(Differences(fixed, Picture(app, SceneRenderer::Shader)), "");
        EXPECT_EQ(Differences(fixed, Picture(app, SceneRenderer::Shader, false)), "") << "as in ES";
        EXPECT_EQ(Differences(fixed, Picture(app, SceneRenderer::Shader, true, false)), "") << "as in 3.0";
    }
    EXPECT_FALSE(app.sceneShader.sharedCounts.empty()) << "this desktop context draws the chunks with base vertices";
    app.rendererChoice = SceneRenderer::Auto;
}

// The chunks recoloured in their slots (the tree kept): the shader path's
// very next frame shows the new colours, both ways, as the fixed path does.
TEST(SceneShader, RecolouredChunksShowTheirNewColours)
{
    Application& app = TheAppWithWindow();
    WriteFile("ramp.txt", "0% 255 0 0\n100% 0 0 255\n");
    Reset(app);
    Execute(app, "camera.setPos 0 120 -300 90 -20");
    Execute(app, "terrain.lod = 1");
    Picture(app, SceneRenderer::Shader);
    struct Row { const char* line; bool multiDraw; };
    const Row rows[] = {{"terrain.colors = 1", true}, {"terrain.palette ramp.txt", false},
                        {"terrain.colors = 2", true}, {"terrain.palette", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        app.lod.builder.hold = true; // a tree started now would wait: the frame would show it
        Execute(app, row.line);
        app.console.notify.Clear();
        app.sceneShader.multiDraw = row.multiDraw;
        DrawFrame(app);
        EXPECT_TRUE(app.shaderSceneDrawn);
        EXPECT_FALSE(app.lod.waiting) << "the tree was built again";
        const std::vector<unsigned char> shader = ShownFrame();
        app.lod.builder.hold = false;
        EXPECT_EQ(Differences(Picture(app, SceneRenderer::Fixed), shader), "") << (row.multiDraw ? "" : "as in ES");
        app.rendererChoice = SceneRenderer::Shader;
    }
    app.rendererChoice = SceneRenderer::Auto;
}

// Switched every few frames, each picture is the same as the first.
TEST(SceneShader, RendererSwitchedBackAndForthDrawsBoth)
{
    Application& app = TheAppWithWindow();
    Reset(app);
    Execute(app, "camera.fit");
    app.console.notify.Clear();
    const std::vector<unsigned char> first = Picture(app, SceneRenderer::Fixed);
    const SceneRenderer order[] = {SceneRenderer::Shader, SceneRenderer::Fixed, SceneRenderer::Shader,
                                   SceneRenderer::Auto, SceneRenderer::Shader, SceneRenderer::Fixed};
    for (SceneRenderer r : order) {
        const char* name = r == SceneRenderer::Shader ? "shader" : r == SceneRenderer::Fixed ? "fixed" : "auto";
        SCOPED_TRACE(name);
        Execute(app, std::string("renderer = ") + name);
        app.console.notify.Clear();
        EXPECT_EQ(app.rendererChoice, r);
        DrawFrame(app);
        EXPECT_EQ(app.shaderSceneDrawn, r == SceneRenderer::Shader) << "auto: fixed in this context";
        EXPECT_EQ(Differences(first, ShownFrame()), "");
    }
}

// The objects deleted (as before a context is destroyed), then forgotten
// with the window made again: both ways draw the same picture again.
TEST(SceneShader, ContextReleasedOrLostDrawsAgain)
{
    Application& app = TheAppWithWindow();
    Reset(app);
    Execute(app, "camera.fit");
    Execute(app, "drawNormals = 1");
    app.console.notify.Clear();
    const std::vector<unsigned char> before = Picture(app, SceneRenderer::Fixed);
    EXPECT_EQ(Differences(before, Picture(app, SceneRenderer::Shader)), "");

    app.ReleaseGL();
    EXPECT_FALSE(app.sceneShader.created);
    EXPECT_EQ(app.quadMesh.buffer, 0u);
    EXPECT_EQ(Differences(before, Picture(app, SceneRenderer::Shader)), "") << "after ReleaseGL";
    EXPECT_EQ(Differences(before, Picture(app, SceneRenderer::Fixed)), "") << "after ReleaseGL";

    ASSERT_TRUE(app.InitGraphics()) << SDL_GetError(); // a new window, its context new
    app.ContextLost();
    EXPECT_EQ(app.sceneShader.vertexArray, 0u);
    for (SceneRenderer r : {SceneRenderer::Shader, SceneRenderer::Fixed}) {
        EXPECT_EQ(Differences(before, Picture(app, r)), "") << "after a new context, "
                                                            << (r == SceneRenderer::Shader ? "shader" : "fixed");
    }
    app.rendererChoice = SceneRenderer::Auto;
}

// A value that is none of the three: one Error line, the variable as it was.
// The value is saved with the console's settings and read back from them.
TEST(SceneShader, RendererTakesThreeValuesAndIsKeptInTheSettings)
{
    Application& app = TheApp();
    struct Row { const char* line; const char* value; const char* error; };
    const Row rows[] = {
        {"renderer = shader", "shader", nullptr},
        {"renderer = opengl", "shader", "Error: renderer is auto, fixed or shader; it stays shader."},
        {"renderer = fixed", "fixed", nullptr},
        {"renderer = Shader", "fixed", "Error: renderer is auto, fixed or shader; it stays fixed."},
        {"renderer = auto", "auto", nullptr},
        {"renderer = shader", "shader", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string before = LastOutput(app.console, Error);
        Execute(app, row.line);
        EXPECT_EQ(*app.renderer, row.value);
        EXPECT_EQ(LastOutput(app.console, Error), row.error ? row.error : before);
    }
    EXPECT_EQ(app.rendererChoice, SceneRenderer::Shader);
    ASSERT_TRUE(app.console.SettingsSave("settings.xml"));
    std::ifstream file("settings.xml");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("<renderer>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("<console.LineSpacing>"), std::string::npos) << "the console's own settings too";
    Execute(app, "renderer = fixed");
    ASSERT_TRUE(app.console.SettingsLoad("settings.xml"));
    EXPECT_EQ(*app.renderer, "shader");
    EXPECT_EQ(app.rendererChoice, SceneRenderer::Shader);
}

TEST(SceneShader, RendererRegisteredLast)
{
    TheApp();
    const std::vector<std::string>& names = ConsoleVars::GetTrie().names;
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "terrain.drape");
    EXPECT_EQ(names.back(), "renderer");
    EXPECT_EQ(ConsoleVars::CVarHelp("renderer"),
              "auto: the fixed-function pipeline where the context has it, shaders where not; "
              "fixed or shader: that one (from the next frame)");
    EXPECT_EQ(ConsoleVars::CVarValue<std::string>("renderer"), "auto");
}

// The drape's texture goes with its context: the next frame reads its file
// again, and both ways draw the draped picture as before; a drape whose file
// is gone by then is dropped with one Error line.
TEST(SceneShader, DrapeMadeAgainWithTheContext)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0,
                   [](int x, int y, unsigned char* rgb) { rgb[0] = (unsigned char)(x * 4), rgb[1] = 40, rgb[2] = (unsigned char)y; },
                   UtmWkt());
    Reset(app);
    for (const char* line : {"terrain.import ground.tif", "terrain.drape west.tif", "camera.fit"})
        Execute(app, line);
    app.console.notify.Clear();
    const std::vector<unsigned char> before = Picture(app, SceneRenderer::Fixed);

    app.ReleaseGL();
    EXPECT_EQ(app.drape.texture, 0u);
    EXPECT_EQ(Differences(before, Picture(app, SceneRenderer::Shader)), "") << "after ReleaseGL";
    EXPECT_NE(app.drape.texture, 0u);

    ASSERT_TRUE(app.InitGraphics()) << SDL_GetError();
    app.ContextLost();
    for (SceneRenderer r : {SceneRenderer::Fixed, SceneRenderer::Shader})
        EXPECT_EQ(Differences(before, Picture(app, r)), "") << "after a new context";
    EXPECT_EQ(*app.colorMode, 3);

    app.ReleaseGL();
    std::remove("west.tif");
    Picture(app, SceneRenderer::Shader);
    EXPECT_EQ(LastOutput(app.console, Error).rfind("Error: the drape \"west.tif\" could not be made again", 0), 0u)
        << LastOutput(app.console, Error);
    EXPECT_EQ(app.drape.texture, 0u);
    EXPECT_EQ(*app.colorMode, 1) << "the palette's colours in its place";
    EXPECT_EQ(Execute(app, "terrain.drape"), "Drape: none");
    app.rendererChoice = SceneRenderer::Auto;
}
