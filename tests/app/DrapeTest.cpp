// terrain.drape in a real window: the colour relief gdaldem makes of a tile
// draws the picture terrain.palette draws with the same palette; half an
// image leaves the other half in the palette's colours; terrain.colors goes
// back and forth without the file; an import keeps or drops the drape;
// refusals change nothing.
#include "tests/app/AppFixture.h"
#include "tests/common/GeoFixtures.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <gdal_utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kTile = "/work/shared/data/dem/fort-worth.tif";

// The picture alone: the commands' notify lines cleared first.
std::vector<unsigned char> DrawnFrame(Application& app)
{
    app.console.notify.Clear();
    app.running = true;
    app.RenderFrame();
    EXPECT_TRUE(app.running) << "the frame met an OpenGL error";
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    ReadShownPixels(0, 0, 1024, 768, rgb.data());
    return rgb;
}

// Differences of two frames' channels over columns x0 .. x1 - 1: their mean
// and the share over `large`.
struct Difference {
    double mean, overLarge;
};
Difference Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int x0, int x1,
                   int large)
{
    double sum = 0.0;
    long long count = 0, over = 0;
    for (int y = 0; y < 768; y++)
        for (int x = x0; x < x1; x++)
            for (int k = 0; k < 3; k++) {
                const size_t i = ((size_t)y * 1024 + x) * 3 + k;
                const int d = std::abs(a[i] - b[i]);
                sum += d;
                over += d > large;
                count++;
            }
    return Difference{sum / count, (double)over / count};
}

// The terrain fixture imported, its view fitted, nothing draped, colours 1.
void ImportGround(Application& app, const char* name = "ground.tif")
{
    ASSERT_EQ(Execute(app, std::string("terrain.import ") + name).rfind("Imported", 0), 0u);
    Execute(app, "terrain.colors = 1");
    Execute(app, "terrain.palette");
}

int ErrorLines(const DropConsole& console)
{
    int errors = 0;
    for (const ConsoleLine& line : console.lines)
        errors += line.display && line.kind == Error;
    return errors;
}

const Colours kRed = [](int, int, unsigned char* rgb) { rgb[0] = 220, rgb[1] = 20, rgb[2] = 20; };

} // namespace

// gdaldem color-relief of the tile with a palette, draped over the tile,
// against terrain.palette with that palette: the same picture but for the
// texture's filtering (the relief's colours are interpolated between its
// own samples, the palette's between the grid's): a mean difference under
// 1 level of 255, and under 0.5 % of the channels more than 16 apart
// (measured: 0.40 and 0.06 %).
TEST(DrapeView, ColourReliefMatchesThePalette)
{
    struct stat st;
    if (stat(kTile, &st) != 0)
        GTEST_SKIP() << kTile << " is absent";
    Application& app = TheAppWithWindow();
    WriteFile("relief.txt", "150 20 90 30\n200 200 180 60\n250 120 60 20\n300 250 250 250\n");
    GDALAllRegister();
    GDALDatasetH tile = GDALOpen(kTile, GA_ReadOnly);
    ASSERT_NE(tile, nullptr);
    GDALDatasetH relief = GDALDEMProcessing("relief.tif", tile, "color-relief", "relief.txt", nullptr, nullptr);
    ASSERT_NE(relief, nullptr);
    GDALClose(relief);
    GDALClose(tile);
    const std::string import = std::string("terrain.import ") + kTile;
    for (int lod : {0, 1}) {
        SCOPED_TRACE(lod ? "terrain.lod 1" : "quadtree");
        Execute(app, "terrain.lod = " + std::to_string(lod));
        Execute(app, import);
        ASSERT_EQ(ErrorLines(app.console), 0) << LastOutput(app.console, Error);
        Execute(app, "terrain.palette relief.txt");
        Execute(app, "terrain.colors = 1");
        const std::vector<unsigned char> palette = DrawnFrame(app);
        ASSERT_EQ(Execute(app, "terrain.drape relief.tif").rfind("Draped \"relief.tif\"", 0), 0u) << LastOutput(app.console, Error);
        EXPECT_EQ(*app.colorMode, 3);
        const std::vector<unsigned char> draped = DrawnFrame(app);
        const Difference d = Compare(palette, draped, 0, 1024, 16);
        EXPECT_LT(d.mean, 1.0);
        EXPECT_LT(d.overLarge, 0.005);
    }
    Execute(app, "terrain.lod = 0");
}

// The west half draped red: the east half of the picture is the palette's
// (drawn as strips, a vertex at every sample: the texture's colours between
// samples against the vertices', within 8 levels of 255), the west half red.
TEST(DrapeView, HalfAnImageLeavesThePaletteTint)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0, kRed, UtmWkt());
    ImportGround(app);
    app.drawQuad = false;
    const std::vector<unsigned char> palette = DrawnFrame(app);
    ASSERT_EQ(Execute(app, "terrain.drape west.tif"), "Draped \"west.tif\": 129 x 129 texels, 50% of the terrain covered");
    const std::vector<unsigned char> draped = DrawnFrame(app);
    app.drawQuad = true;
    // Screen x 512 looks along the terrain's middle column (x = 256, sample 64).
    const Difference east = Compare(palette, draped, 560, 1024, 8);
    EXPECT_EQ(east.overLarge, 0.0) << "mean " << east.mean;
    EXPECT_LT(east.mean, 1.0);
    // West of it red (the terrain fills about a third of the screen there).
    const Difference west = Compare(palette, draped, 0, 460, 60);
    EXPECT_GT(west.overLarge, 0.06);
}

// colors 1 and 3 in turn after a drape, the file gone: the same two pictures.
TEST(DrapeView, ColorsBackAndForth)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0, kRed, UtmWkt());
    ImportGround(app);
    Execute(app, "terrain.colors = 3");
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: terrain.colors 3 needs an image draped first (terrain.drape FILE).");
    EXPECT_EQ(*app.colorMode, 1);
    const std::vector<unsigned char> palette = DrawnFrame(app);
    Execute(app, "terrain.drape west.tif");
    const std::vector<unsigned char> draped = DrawnFrame(app);
    ASSERT_EQ(remove("west.tif"), 0);
    for (int round = 0; round < 2; round++) {
        Execute(app, "terrain.colors = 1");
        EXPECT_TRUE(DrawnFrame(app) == palette);
        Execute(app, "terrain.colors = 2");
        EXPECT_FALSE(DrawnFrame(app) == palette);
        Execute(app, "terrain.colors = 3");
        EXPECT_TRUE(DrawnFrame(app) == draped);
    }
    EXPECT_EQ(Execute(app, "terrain.drape"), "Drape \"west.tif\": 129 x 129 texels, 50% of the terrain covered");
    // Another palette: the image stays, the uncovered half takes the new colours.
    WriteFile("grey.txt", "0% 90 90 90\n100% 90 90 90\n");
    Execute(app, "terrain.palette grey.txt");
    const std::vector<unsigned char> regreyed = DrawnFrame(app);
    EXPECT_LT(Compare(draped, regreyed, 0, 460, 8).overLarge, 0.001);
    EXPECT_GT(Compare(draped, regreyed, 560, 1024, 8).overLarge, 0.05);
    Execute(app, "terrain.colors = 0");
    EXPECT_EQ(Execute(app, "terrain.drape"),
              "Drape \"west.tif\": 129 x 129 texels, 50% of the terrain covered (terrain.colors 3 shows it)");
}

// An import over part of the drape keeps it; one beyond it, or a generated
// terrain, drops it with a Log line and the palette comes back.
TEST(DrapeView, ImportKeepsOrDropsTheDrape)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteTerrainTiff("shifted.tif", 129, 500640.0); // half over the image
    WriteTerrainTiff("far.tif", 129, 600000.0);
    WriteImageTiff("image.tif", 129, 129, 500000.0, 4000000.0, 10.0, kRed, UtmWkt());
    ImportGround(app);
    EXPECT_EQ(Execute(app, "terrain.drape"), "Drape: none");
    Execute(app, "terrain.drape image.tif");
    Execute(app, "terrain.import shifted.tif");
    EXPECT_EQ(Execute(app, "terrain.drape"), "Drape \"image.tif\": 129 x 129 texels, 50% of the terrain covered");
    EXPECT_EQ(*app.colorMode, 3);
    Execute(app, "terrain.import far.tif");
    bool dropped = false;
    for (const ConsoleLine& line : app.console.lines)
        dropped = dropped || line.text == "Drape \"image.tif\" dropped: it does not cover the terrain";
    EXPECT_TRUE(dropped);
    EXPECT_EQ(*app.colorMode, 1);
    EXPECT_EQ(app.drape.texture, 0u);
    EXPECT_EQ(Execute(app, "terrain.drape"), "Drape: none");
    EXPECT_EQ(ErrorLines(app.console), 0);
}

// A bad file: one Error line naming it and the reason; the drape, the
// colours and the picture stay.
TEST(DrapeView, RefusalsChangeNothing)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0, kRed, UtmWkt());
    WriteImageTiff("far.tif", 64, 129, 900000.0, 4000000.0, 10.0, kRed, UtmWkt());
    WriteFile("notes.txt", "not an image\n");
    ImportGround(app);
    Execute(app, "terrain.drape west.tif");
    const std::vector<unsigned char> before = DrawnFrame(app);
    const GLuint texture = app.drape.texture;
    struct Row { const char* line; const char* error; };
    const Row rows[] = {
        {"terrain.drape nosuch.tif", "Error: could not drape \"nosuch.tif\": No such file or directory."},
        {"terrain.drape notes.txt", "Error: could not drape \"notes.txt\": not an image that GDAL reads."},
        {"terrain.drape far.tif", "Error: could not drape \"far.tif\": it does not cover the terrain."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const int errors = ErrorLines(app.console);
        Execute(app, row.line);
        EXPECT_EQ(ErrorLines(app.console), errors + 1);
        EXPECT_EQ(LastOutput(app.console, Error), row.error);
        EXPECT_EQ(app.drape.texture, texture);
        EXPECT_EQ(app.drape.file, "west.tif");
        EXPECT_EQ(*app.colorMode, 3);
        EXPECT_TRUE(DrawnFrame(app) == before);
    }
}

// terrain.export FILE.obj under a drape: the mesh with a texture coordinate
// per vertex, its material and the texture as a PNG beside it; screenshot
// saves the draped picture.
TEST(DrapeView, ExportAndScreenshotCarryTheDrape)
{
    Application& app = TheAppWithWindow();
    WriteTerrainTiff("ground.tif", 129);
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0, kRed, UtmWkt());
    ImportGround(app);
    Execute(app, "screenshot palette.png");
    DrawnFrame(app);
    Execute(app, "terrain.drape west.tif");
    Execute(app, "screenshot draped.png");
    DrawnFrame(app);
    EXPECT_TRUE(FileExists("draped.png"));
    EXPECT_NE(ReadFile("draped.png"), ReadFile("palette.png"));

    ASSERT_EQ(mkdir("out", 0755), 0);
    const std::string line = Execute(app, "terrain.export out/mesh.obj");
    EXPECT_EQ(line.rfind("Exported out/mesh.obj: ", 0), 0u) << line;
    EXPECT_NE(line.find(", textured by out/mesh.png (129 x 129)"), std::string::npos) << line;
    EXPECT_EQ(ReadFile("out/mesh.mtl"), "newmtl drape\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd mesh.png\n");
    const std::string obj = ReadFile("out/mesh.obj");
    EXPECT_EQ(obj.rfind("mtllib mesh.mtl\nusemtl drape\nv 0 ", 0), 0u);
    size_t vertices = 0, coordinates = 0;
    for (size_t at = 0; (at = obj.find('\n', at)) != std::string::npos; at++) {
        vertices += obj.compare(at + 1, 2, "v ") == 0;
        coordinates += obj.compare(at + 1, 3, "vt ") == 0;
    }
    EXPECT_GT(vertices, 0u);
    EXPECT_EQ(coordinates, vertices);
    // Sample (0, 0): the centre of the north-west texel, the image's top row.
    EXPECT_NE(obj.find("\nvt 0.003875969 0.996124\n"), std::string::npos);
    int f[9] = {0};
    ASSERT_NE(obj.find("\nf "), std::string::npos);
    ASSERT_EQ(sscanf(obj.c_str() + obj.find("\nf "), "\nf %d/%d/%d %d/%d/%d %d/%d/%d", &f[0], &f[1], &f[2], &f[3],
                     &f[4], &f[5], &f[6], &f[7], &f[8]), 9);
    for (int k = 0; k < 9; k += 3)
        EXPECT_TRUE(f[k] == f[k + 1] && f[k] == f[k + 2]) << "position, coordinate and normal are one vertex's";
    const std::string png = ReadFile("out/mesh.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    EXPECT_EQ((unsigned char)png[19], 129); // IHDR width, big-endian
    EXPECT_EQ((unsigned char)png[23], 129);
}
