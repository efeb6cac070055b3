// How the terrain looks, in a real window: palette colours on flat terrains
// in every drawing path, terrain.palette's refusals, the fog's far and near,
// the defaults drawing the same pixels as before, and the names' order.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void DrawFrame(Application& app)
{
    app.running = true;
    app.UpdateMovement();
    app.RenderFrame();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(app.running) << "the frame met an OpenGL error";
}

Pixel ShownPixel(int x, int y)
{
    Pixel p = {0, 0, 0};
    ReadShownPixels(x, y, 1, 1, &p.r);
    return p;
}

std::vector<unsigned char> ShownFrame()
{
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    ReadShownPixels(0, 0, 1024, 768, rgb.data());
    return rgb;
}

std::string Text(const Pixel& p)
{
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

bool Near(const Pixel& p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1;
}

// Errors the console shows.
int ErrorLines(const DropConsole& console)
{
    int errors = 0;
    for (const ConsoleLine& line : console.lines)
        errors += line.display && line.kind == Error;
    return errors;
}

} // namespace

// A flat terrain, unlit, is exactly the palette's colour at its height, in
// each drawing path; an imported constant grid takes it at its metres.
TEST(Look, FlatTerrainsTakeThePaletteColourInEveryPath)
{
    Application& app = TheAppWithWindow();
    WriteFile("ramp.txt", "# heights in units, or metres for data\n0 0 0 0\n100 200 100 40\n"
                          "1000 0 0 0\n2000 250 100 50\n");
    WriteFile("flat.asc", "ncols 5\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                          "1500 1500 1500 1500 1500\n1500 1500 1500 1500 1500\n1500 1500 1500 1500 1500\n"
                          "1500 1500 1500 1500 1500\n1500 1500 1500 1500 1500\n");
    WriteFile("sea.asc", "ncols 3\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n0 0 0\n0 0 0\n0 0 0\n");
    struct Row { const char* terrain; const char* palette; int colors, lod; bool quad; int r, g, b; };
    const Row rows[] = {
        {"25", "terrain.palette ramp.txt", 1, 0, true, 50, 25, 10},
        {"75", "terrain.palette ramp.txt", 1, 0, false, 150, 75, 30},
        {"50", "terrain.palette ramp.txt", 1, 1, true, 100, 50, 20},
        {"flat.asc", "terrain.palette ramp.txt", 1, 0, true, 125, 50, 25},
        {"flat.asc", "terrain.palette ramp.txt", 1, 1, true, 125, 50, 25},
        {"25", "terrain.palette", 1, 0, true, 84, 138, 70}, // the built-in tint's lowest green
        {"sea.asc", "terrain.palette", 1, 0, true, 41, 92, 158}, // 0 m of georeferenced data: water
        {"25", "terrain.palette", 2, 0, false, 255, 255, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.terrain) + " " + row.palette + " colors " + std::to_string(row.colors));
        if (std::string(row.terrain).find(".asc") != std::string::npos) {
            Execute(app, std::string("terrain.import ") + row.terrain);
        } else {
            UseSeededTerrain(app, 1); // a generated terrain's datum, then flat
            for (TerrainVertex& v : app.terrain.grid)
                v = TerrainVertex{std::stof(row.terrain), Vec3{0, 1, 0}, v.active};
            app.terrain.Changed();
        }
        Execute(app, row.palette);
        *app.colorMode = row.colors;
        *app.lodMode = row.lod;
        app.drawQuad = row.quad;
        app.lighting = false;
        Execute(app, "camera.fit");
        for (int frame = 0; frame < (row.lod ? 20 : 1); frame++) // the chunks build over frames
            DrawFrame(app);
        const Pixel p = ShownPixel(512, 384);
        EXPECT_TRUE(Near(p, row.r, row.g, row.b)) << Text(p);
    }
}

// The metres palette that ships with the viewer, on flat imports around sea
// level: 0 m and below are water, land green from the first metre up.
TEST(Look, ShippedMetresPaletteHasWaterAtSeaLevel)
{
    Application& app = TheAppWithWindow();
    struct Row { const char* metres; int r, g, b; };
    const Row rows[] = {
        {"-1", 60, 120, 180},
        {"0", 60, 120, 180},
        {"1", 40, 110, 60},
        {"200", 80, 150, 70},
    };
    ASSERT_EQ(Execute(app, "terrain.palette " TERRAINVIEW_SOURCE_DIR "/data/palettes/elevation-metres.txt")
                  .rfind("Palette ", 0),
              0u);
    *app.colorMode = 1;
    *app.lodMode = 0;
    app.drawQuad = true;
    app.lighting = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.metres) + " m");
        std::string grid = "ncols 3\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n";
        for (int i = 0; i < 9; i++)
            grid += std::string(row.metres) + (i % 3 == 2 ? "\n" : " ");
        WriteFile("level.asc", grid);
        ASSERT_EQ(Execute(app, "terrain.import level.asc").rfind("Imported", 0), 0u);
        DrawFrame(app);
        const Pixel p = ShownPixel(512, 384);
        EXPECT_TRUE(Near(p, row.r, row.g, row.b)) << Text(p);
    }
}

// Each bad file: one Error line with the file and the line, and the palette
// (and so the colours drawn) as it was.
TEST(Look, BadPaletteFilesChangeNothing)
{
    Application& app = TheApp();
    WriteFile("good.txt", "0 1 2 3\n");
    WriteFile("word.txt", "0 1 2 3\n# fine\nhigh 1 2 3\n");
    WriteFile("range.txt", "0 1 2 300\n");
    WriteFile("empty.txt", "");
    WriteFile("comments.txt", "# nothing\n\nnv 0 0 0\n");
    mkdir("folder.txt", 0700);
    struct Row { const char* line; const char* error; };
    const Row rows[] = {
        {"terrain.palette missing.txt", "Error: could not read palette \"missing.txt\": No such file or directory."},
        {"terrain.palette folder.txt", "Error: could not read palette \"folder.txt\": Is a directory."},
        {"terrain.palette word.txt", "Error: palette \"word.txt\" line 3: not a colour stop (ELEVATION R G B [A], "
                                     "R G B A from 0 to 255); the palette is unchanged."},
        {"terrain.palette range.txt", "Error: palette \"range.txt\" line 1: not a colour stop (ELEVATION R G B [A], "
                                      "R G B A from 0 to 255); the palette is unchanged."},
        {"terrain.palette empty.txt",
         "Error: palette \"empty.txt\" line 1: the file ends without a colour stop; the palette is unchanged."},
        {"terrain.palette comments.txt",
         "Error: palette \"comments.txt\" line 3: the file ends without a colour stop; the palette is unchanged."},
    };
    EXPECT_EQ(Execute(app, "terrain.palette good.txt"), "Palette \"good.txt\": 1 colour stops");
    for (const Row& row : rows) {
        const int errors = ErrorLines(app.console);
        const unsigned int serial = app.paletteSerial;
        EXPECT_EQ(Execute(app, row.line), "Palette \"good.txt\": 1 colour stops") << row.line;
        EXPECT_EQ(LastOutput(app.console, Error), row.error);
        EXPECT_EQ(ErrorLines(app.console), errors + 1) << row.line;
        EXPECT_EQ(app.paletteSerial, serial) << row.line;
        EXPECT_EQ(app.paletteFile, "good.txt");
        ASSERT_EQ(app.palette.stops.size(), 1u);
        EXPECT_EQ(app.palette.stops[0].r, 1 / 255.0f);
    }
    EXPECT_EQ(Execute(app, "terrain.palette"), "Palette: built-in");
    EXPECT_TRUE(app.palette.stops.empty());
}

// Looking level over a flat green terrain: far ground takes the fog's colour
// (the horizon's with the sky, black without), near ground keeps its own.
TEST(Look, FogFadesFarGroundIntoTheHorizon)
{
    Application& app = TheAppWithWindow();
    MakeFlat(app.terrain);
    app.camera = Camera{0, -10.0f, 0, 5.0f, 0, 1};
    app.lighting = false;
    const int farRow = 466, nearRow = 20; // about 95 and 8 units ahead
    const Pixel green = {0, 255, 0};
    const Pixel horizon = {204, 219, 235};
    const Pixel black = {0, 0, 0};
    struct Row { int sky; float fog; Pixel far; };
    const Row rows[] = {
        {0, 0.0f, green},
        {1, 0.0f, green},
        {1, 60.0f, horizon},
        {0, 60.0f, black},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("sky " + std::to_string(row.sky) + " fog " + std::to_string(row.fog));
        *app.sky = row.sky;
        *app.fog = row.fog;
        DrawFrame(app);
        const Pixel far = ShownPixel(512, farRow), near = ShownPixel(512, nearRow);
        EXPECT_TRUE(Near(far, row.far.r, row.far.g, row.far.b)) << "far " << Text(far);
        EXPECT_TRUE(Near(near, 0, 255, 0)) << "near " << Text(near);
        // Over the horizon: black, or the sky growing bluer upwards from the horizon's colour.
        const Pixel low = ShownPixel(512, 505), high = ShownPixel(512, 760);
        if (row.sky == 0) {
            EXPECT_TRUE(Near(low, 0, 0, 0) && Near(high, 0, 0, 0)) << Text(low) << ", " << Text(high);
        } else {
            EXPECT_GT(low.r - high.r, 60) << Text(low) << ", " << Text(high);
            EXPECT_GT(high.b, high.r);
        }
    }
}

// With the look's names at their start-up values the frame is the one drawn
// before they were touched, bit for bit, in the quadtree and strip paths.
TEST(Look, DefaultsDrawTheSamePixels)
{
    Application& app = TheAppWithWindow();
    UseSeededTerrain(app, 12345);
    app.camera = Camera{0, -30.0f, 0, 120.0f, 200.0f, 1};
    for (bool quad : {true, false}) {
        app.drawQuad = quad;
        DrawFrame(app);
        const std::vector<unsigned char> before = ShownFrame();
        // Through the references: the console's notify lines would show over the picture.
        *app.colorMode = 1, *app.sky = 1, *app.fog = 100.0f, *app.hudPosition = 1;
        DrawFrame(app);
        EXPECT_TRUE(ShownFrame() != before) << "the look did not change the picture";
        *app.colorMode = 0, *app.sky = 0, *app.fog = 0.0f, *app.hudPosition = 0;
        DrawFrame(app);
        EXPECT_TRUE(ShownFrame() == before) << (quad ? "quadtree" : "strips");
        EXPECT_EQ(app.terrain.tint.mode, ColorMode::Normals);
    }
}

// After every other name of the viewer's, in this order, with their defaults
// and help; only the console's late names and the remote console's follow.
TEST(Look, NamesRegisteredLastInOrder)
{
    struct Row { const char* name; const char* value; const char* help; };
    const Row rows[] = {
        {"terrain.colors", "0", "0: colours from normals; 1: elevation palette (terrain.palette); 2: grey relief; "
                                "3: the draped image (terrain.drape)"},
        {"terrain.palette", nullptr, "terrain.palette FILE: elevation colours from a colour file "
                                     "(gdaldem color-relief format); alone: the built-in palette"},
        {"sky", "0", "0: black behind the terrain; 1: a sky gradient"},
        {"fog", "0", "Distance in units at which the terrain fades into the horizon (0: no fog)"},
        {"camera.where", nullptr,
         "Prints where the camera is: latitude, longitude and heights for georeferenced data, else units"},
        {"hud.position", "0", "1: shows what camera.where prints under hud.fps"},
        {"camera.fit", nullptr, "Places the camera south of the terrain with all of it in view"},
    };
    TheApp();
    const std::vector<std::string>& names = ConsoleVars::GetTrie().names;
    const size_t first = std::find(names.begin(), names.end(), "terrain.colors") - names.begin();
    const size_t count = sizeof(rows) / sizeof(rows[0]);
    ASSERT_LT(first + count, names.size());
    EXPECT_EQ(names[first + count], "console.notify.lines");
    // The remote console's names, then the drape's, then renderer came after
    // all of those.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 3], "rcon.allowRemote");
    EXPECT_EQ(names[names.size() - 2], "terrain.drape");
    EXPECT_EQ(names.back(), "renderer");
    EXPECT_EQ(ConsoleVars::CVarHelp("terrain.drape"), "terrain.drape FILE: drapes a georeferenced image over the "
                                                      "terrain (terrain.colors 3); alone: says what is draped");
    EXPECT_EQ(names[first - 1], "speed.down");
    for (size_t i = 0; i < count; i++) {
        const Row& r = rows[i];
        EXPECT_EQ(names[first + i], r.name);
        EXPECT_EQ(ConsoleVars::CVarHelp(r.name), r.help) << r.name;
        ConsoleVars::TrieNode* leaf = ConsoleVars::GetTrie().Find(r.name);
        ASSERT_NE(leaf, nullptr) << r.name;
        EXPECT_EQ(ConsoleVars::IsCommand(leaf), r.value == nullptr) << r.name;
        if (r.value) {
            EXPECT_EQ(ConsoleVars::RecordOf(leaf)->ValueText(), r.value) << r.name;
        }
    }
}
