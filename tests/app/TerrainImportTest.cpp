// Terrains of other sizes and from files, from the console: terrain.size and
// its refusals, terrain.generate at a size and with heights that are not
// finite, terrain.import's line, info and camera, and its errors, each of
// which leaves the terrain exactly as it was.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"
#include "tests/terrain/TerrainTestUtil.h"
#include "terrain/Import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using ConsoleVars::CVarValue;

namespace {

// Esri ASCII grid, 10 m cells, of 100 + 10 r + c (NODATA_value -9999).
std::string AscGrid(int w, int h, bool allVoid = false, int rowsWritten = -1)
{
    std::string text = "ncols " + std::to_string(w) + "\nnrows " + std::to_string(h) +
                       "\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < (rowsWritten < 0 ? h : rowsWritten); r++) {
        for (int c = 0; c < w; c++)
            text += (allVoid ? std::string("-9999") : std::to_string(100 + 10 * r + c)) + " ";
        text += "\n";
    }
    return text;
}

// Everything an import or generation must leave alone when it fails.
struct Snapshot {
    std::string info, png;
    float cameraX, cameraY, cameraZ;
    std::vector<std::pair<int, int>> marks;
    unsigned int revision;
    int size;
    float verticalScale;

    static Snapshot Of(Application& app)
    {
        Snapshot s;
        s.info = Execute(app, "terrain.info");
        Execute(app, "terrain.export snapshot.png");
        s.png = ReadFile("snapshot.png");
        s.cameraX = app.camera.x, s.cameraY = app.camera.y, s.cameraZ = app.camera.z;
        s.marks = ActiveSamples(app.terrain);
        s.revision = app.terrain.revision;
        s.size = *app.terrainSize;
        s.verticalScale = *app.verticalScale;
        return s;
    }
    void ExpectSame(const Snapshot& other, const std::string& what) const
    {
        EXPECT_EQ(info, other.info) << what;
        EXPECT_TRUE(png == other.png) << what << ": the exported heightmap changed";
        EXPECT_EQ(cameraX, other.cameraX) << what;
        EXPECT_EQ(cameraY, other.cameraY) << what;
        EXPECT_EQ(cameraZ, other.cameraZ) << what;
        EXPECT_TRUE(marks == other.marks) << what << ": the marks changed";
        EXPECT_EQ(revision, other.revision) << what;
        EXPECT_EQ(size, other.size) << what;
        EXPECT_EQ(verticalScale, other.verticalScale) << what;
    }
};

} // namespace

// Any value but the six sizes is refused with one Error line, from the
// console and from a variable file alike, and the last size stays.
TEST(TerrainImport, SizeKeepsItsValueOnOtherValues)
{
    Application& app = TheApp();
    const char* error = "terrain.size must be 129, 257, 513, 1025, 2049 or 4097";
    Execute(app, "terrain.size = 257");
    EXPECT_EQ(*app.terrainSize, 257);
    for (const char* value : {"1000", "0", "-513", "4096", "8193", "128"}) {
        app.console.lines.clear();
        Execute(app, std::string("terrain.size = ") + value);
        EXPECT_EQ(LastOutput(app.console, Error), error) << value;
        EXPECT_EQ(*app.terrainSize, 257) << value;
    }
    Execute(app, "save size.xml terrain.size");
    std::string file = ReadFile("size.xml");
    const size_t at = file.find("257");
    ASSERT_NE(at, std::string::npos) << file;
    WriteFile("size.xml", file.replace(at, 3, "999"));
    app.console.lines.clear();
    Execute(app, "load size.xml");
    EXPECT_EQ(LastOutput(app.console, Error), error);
    EXPECT_EQ(*app.terrainSize, 257);
    Execute(app, "terrain.size = 513");
}

// terrain.generate makes a terrain of terrain.size samples with the same
// rules and its own marks, at an unchanged size too.
TEST(TerrainImport, GenerateAtTheChosenSize)
{
    Application& app = TheApp();
    Execute(app, "terrain.seed = 31");
    for (int n : {129, 1025, 513}) {
        Execute(app, "terrain.size = " + std::to_string(n));
        Execute(app, "terrain.generate");
        ASSERT_EQ(app.terrain.size, n);
        Terrain reference(n);
        reference.GenerateFromSeed(31, app.baseHeight, app.randScale, app.scaleDiv);
        reference.Activate(0, 0, n - 1);
        EXPECT_EQ(FirstDifference(app.terrain, reference, true), "") << n;
        EXPECT_TRUE(ActiveSamples(app.terrain) == ActiveSamples(reference)) << n;
        EXPECT_EQ(Execute(app, "terrain.info").rfind("Seed: 31  Size: " + std::to_string(n) + " x " +
                                                         std::to_string(n) + "  Heights: ", 0),
                  0u);
        float ground = 0.0f;
        ASSERT_TRUE(GroundHeight(app.terrain, kTerrainDrawOffset, kTerrainDrawOffset, ground));
        EXPECT_EQ(app.camera.y, ground + 10.0f);
        // Every export at the size: N x N samples, the mesh in units.
        Execute(app, "terrain.export size.r16");
        EXPECT_EQ(ReadFile("size.r16").size(), (size_t)n * n * 2) << n;
        Execute(app, "terrain.export size.png");
        EXPECT_EQ(ReadFile("size.png").substr(16, 8), std::string("\0\0", 2) + (char)(n >> 8) + (char)(n & 0xff) +
                                                         std::string("\0\0", 2) + (char)(n >> 8) + (char)(n & 0xff))
            << "PNG width and height " << n;
        Execute(app, "terrain.export size.obj");
        const std::string obj = ReadFile("size.obj");
        float x, y, z, largest = 0.0f;
        const float spacing = 512.0f / (n - 1);
        bool onSamples = true;
        const size_t normals = obj.find("vn ");
        for (size_t at = obj.find("v "); at != std::string::npos && at < normals; at = obj.find("\nv ", at + 1)) {
            ASSERT_EQ(sscanf(obj.c_str() + at + (obj[at] == '\n'), "v %f %f %f", &x, &y, &z), 3);
            largest = std::max(largest, std::max(x, z));
            onSamples = onSamples && x / spacing == std::floor(x / spacing) && z / spacing == std::floor(z / spacing);
        }
        EXPECT_EQ(largest, 512.0f) << n;
        EXPECT_TRUE(onSamples) << n;
    }
    ClearMarks(app.terrain);
    app.terrain.At(2, 2).active = true;
    Execute(app, "terrain.seed = 32");
    Execute(app, "terrain.generate");
    Terrain reference(513);
    reference.GenerateFromSeed(32, app.baseHeight, app.randScale, app.scaleDiv);
    reference.Activate(0, 0, 512);
    EXPECT_TRUE(ActiveSamples(app.terrain) == ActiveSamples(reference)) << "the old marks are gone";
}

// A new terrain of the same size is drawn with a mesh of its own, whatever
// terrain came before: smooth after rough (which would keep far too many
// triangles) and rough after smooth (far too few). polyCount's triangles
// and the marks are those of the same terrain made fresh.
TEST(TerrainImport, SameSizeGenerationMakesItsOwnMesh)
{
    struct Row { int seedBefore; float scaleDivBefore; int seed; float scaleDiv; };
    const Row rows[] = {{1, 1.5f, 12345, 2.5f}, {12345, 2.5f, 1, 1.5f}};
    Application& app = TheAppWithWindow();
    app.drawQuad = true;
    for (const Row& r : rows) {
        const std::string what = std::to_string(r.seed) + " after " + std::to_string(r.seedBefore);
        Execute(app, "terrain.seed = " + std::to_string(r.seedBefore));
        Execute(app, "terrain.scaleDiv = " + std::to_string(r.scaleDivBefore));
        Execute(app, "terrain.size = 129");
        Execute(app, "terrain.size = 513");
        Execute(app, "terrain.generate");
        app.RenderFrame();
        Execute(app, "terrain.seed = " + std::to_string(r.seed));
        Execute(app, "terrain.scaleDiv = " + std::to_string(r.scaleDiv));
        Execute(app, "terrain.generate");
        app.RenderFrame();

        Terrain fresh(513);
        fresh.GenerateFromSeed((unsigned int)r.seed, app.baseHeight, app.randScale, r.scaleDiv);
        fresh.Activate(0, 0, 512);
        FanRecording fans;
        fresh.RecordQuad(0, 0, 512, fans);
        EXPECT_TRUE(ActiveSamples(app.terrain) == ActiveSamples(fresh)) << what;
        EXPECT_EQ(Execute(app, "polyCount").rfind("Polys: " + std::to_string(fans.triangles) + " \t", 0), 0u)
            << what << ": " << Execute(app, "polyCount");
        EXPECT_EQ(app.TrianglesLastFrame(), fans.triangles) << what;
    }
}

// Heights that are not finite numbers are refused: the terrain, its marks
// and the camera stay, and the export still writes the old heights.
TEST(TerrainImport, GenerationWithHeightsThatAreNotFiniteIsRefused)
{
    Application& app = TheApp();
    const Snapshot before = Snapshot::Of(app);
    app.scaleDiv = 0.0f; // the console keeps it within its bounds; a program need not
    app.console.lines.clear();
    Execute(app, "terrain.generate");
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: terrain.generate made heights that are not finite numbers (terrain.scaleDiv 0, "
              "terrain.randScale 100, terrain.baseHeight 0); the terrain is unchanged.");
    Snapshot::Of(app).ExpectSame(before, "scaleDiv 0");
    EXPECT_EQ(Execute(app, "terrain.info").find("nan"), std::string::npos);
    Execute(app, "terrain.scaleDiv = 2.5");
}

// The log line, terrain.info's File:, the camera fitted to the data,
// and generation taking the seed back.
TEST(TerrainImport, ImportLineInfoAndCamera)
{
    Application& app = TheApp();
    WriteFile("grid.asc", AscGrid(5, 3));
    EXPECT_EQ(Execute(app, "terrain.import grid.asc"),
              "Imported \"grid.asc\": 5 x 3 samples, heights 100.00 .. 124.00 m, 0 voids filled; terrain 129 x 129");
    ASSERT_EQ(app.terrain.size, 129);
    EXPECT_EQ(Execute(app, "terrain.info").rfind("File: grid.asc  Size: 129 x 129  Heights: 1280.00 .. 1587.20  Polys: ", 0),
              0u)
        << Execute(app, "terrain.info");
    // Data rows 0 .. 64, columns 0 .. 128: seen from the south over its
    // middle column (x 256), above its highest sample (row 64, column 128).
    EXPECT_EQ(app.camera.x, 256.0f - kTerrainDrawOffset);
    EXPECT_GT(app.camera.z, 64 * 4.0f - kTerrainDrawOffset);
    EXPECT_GT(app.camera.y, app.terrain.At(64, 128).height);
    EXPECT_EQ(app.camera.pitch, -30.0f);
    EXPECT_EQ(ActiveSamples(app.terrain), [&] {
        Terrain fresh(129);
        for (int i = 0; i < 129 * 129; i++)
            fresh.grid[i].height = app.terrain.grid[i].height;
        fresh.Activate(0, 0, 128);
        return ActiveSamples(fresh);
    }());

    Execute(app, "terrain.verticalScale = 2");
    Execute(app, "terrain.import grid.asc 257");
    EXPECT_EQ(app.terrain.size, 257);
    EXPECT_EQ(Execute(app, "terrain.info").rfind("File: grid.asc  Size: 257 x 257  Heights: 2560.00 .. 3174.40", 0), 0u);
    Execute(app, "terrain.verticalScale = 1");

    Execute(app, "terrain.seed = 8");
    Execute(app, "terrain.size = 513");
    Execute(app, "terrain.generate");
    EXPECT_EQ(Execute(app, "terrain.info").rfind("Seed: 8  Size: 513 x 513", 0), 0u);
}

// A mosaic: several files, or a folder, and N as the last word; the line and
// terrain.info name the first three files and count the rest; a refusal is
// one Error line naming the words and the file at fault, and changes nothing.
TEST(TerrainImport, MosaicLinesInfoAndRefusal)
{
    Application& app = TheApp();
    // Four 5 x 3 tiles side by side, 50 m apart (10 m cells), one with
    // another reference system.
    for (int i = 0; i < 4; i++) {
        std::string tile = AscGrid(5, 3);
        tile.replace(tile.find("xllcorner 1000"), 14, "xllcorner " + std::to_string(1000 + 50 * i));
        WriteFile("tile" + std::to_string(i) + ".asc", tile);
    }
    ASSERT_EQ(mkdir("tiles", 0755), 0);
    WriteFile("tiles/a.asc", ReadFile("tile0.asc"));
    WriteFile("tiles/b.asc", ReadFile("tile1.asc"));
    WriteFile("tiles/a.prj", ""); // a sidecar, not a tile
    WriteFile("utm.asc", ReadFile("tile1.asc"));
    WriteFile("utm.prj", "PROJCS[\"WGS 84 / UTM zone 14N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\","
                         "6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
                         "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
                         "PARAMETER[\"central_meridian\",-99],PARAMETER[\"scale_factor\",0.9996],"
                         "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]");
    EXPECT_EQ(Execute(app, "terrain.import tile0.asc tile1.asc tile2.asc tile3.asc 257"),
              "Imported a mosaic of 4 files (tile0.asc, tile1.asc, tile2.asc and 1 more): 20 x 3 samples, "
              "heights 100.00 .. 124.00 m, 0 voids filled; terrain 257 x 257");
    EXPECT_EQ(app.terrain.size, 257);
    EXPECT_EQ(Execute(app, "terrain.info").rfind("Files: tile0.asc, tile1.asc, tile2.asc and 1 more  Size: 257 x 257", 0),
              0u);
    EXPECT_EQ(Execute(app, "terrain.import tiles"),
              "Imported a mosaic of 2 files (tiles/a.asc, tiles/b.asc): 10 x 3 samples, "
              "heights 100.00 .. 124.00 m, 0 voids filled; terrain 129 x 129");
    // Tiles 0 and 2: a gap of 5 columns between them, filled.
    EXPECT_EQ(Execute(app, "terrain.import tile0.asc tile2.asc"),
              "Imported a mosaic of 2 files (tile0.asc, tile2.asc): 15 x 3 samples, "
              "heights 100.00 .. 124.00 m, 15 voids filled; terrain 129 x 129");
    EXPECT_EQ(Execute(app, "terrain.info").rfind("Files: tile0.asc, tile2.asc  Size: 129 x 129", 0), 0u);

    const Snapshot before = Snapshot::Of(app);
    struct Row { const char* line; const char* error; };
    const Row rows[] = {
        {"terrain.import tile0.asc utm.asc", "Error: could not import \"tile0.asc utm.asc\": \"utm.asc\" is in another "
                                             "coordinate system than \"tile0.asc\" (gdalwarp -t_srs can bring it into the "
                                             "first one's)."},
        {"terrain.import tile0.asc tile1.asc 1000",
         "Error: could not import \"tile0.asc tile1.asc\": N must be 129, 257, 513, 1025, 2049 or 4097."},
        {"terrain.import tile0.asc utm.prj", "Error: could not import \"tile0.asc utm.prj\": \"utm.prj\" is not a raster "
                                             "that GDAL reads."},
    };
    for (const Row& row : rows) {
        Execute(app, row.line);
        EXPECT_EQ(LastOutput(app.console, Error), row.error);
        before.ExpectSame(Snapshot::Of(app), row.line);
    }
}

// Every failure is one Error line naming the file and the reason, and
// changes nothing: terrain, marks, camera, variables, exported heights.
TEST(TerrainImport, ErrorsLeaveEverythingAsItWas)
{
    // whole: the Error line as written; false: the line begins with it and
    // goes on with GDAL's own words, which change between its versions.
    struct Row { const char* line; const char* error; bool whole = true; };
    const Row rows[] = {
        {"terrain.import", "Error: terrain.import needs a file name: terrain.import FILE [N]."},
        {"terrain.import nosuch.tif", "Error: could not import \"nosuch.tif\": No such file or directory."},
        {"terrain.import folder", "Error: could not import \"folder\": the folder \"folder\" holds no raster that GDAL reads."},
        {"terrain.import notes.txt", "Error: could not import \"notes.txt\": not a raster that GDAL reads."},
        {"terrain.import cut.asc", "Error: could not import \"cut.asc\": its samples could not be read (", false},
        {"terrain.import odd.r16", "Error: could not import \"odd.r16\": a length of 7 bytes is not a square of 16-bit samples."},
        {"terrain.import wide.r16", "Error: could not import \"wide.r16\": its side of 16386 samples is more than a .r16 "
                                    "may have (16385)."},
        {"terrain.import turned.vrt", "Error: could not import \"turned.vrt\": its grid is rotated (only rasters aligned "
                                      "north-south are read)."},
        {"terrain.import huge.vrt", "Error: could not import \"huge.vrt\": its 2000000 x 2000000 samples need more memory than there is."},
        {"terrain.import wraps.vrt", "Error: could not import \"wraps.vrt\": its 660764200 x 2147483647 samples need more memory "
                                     "than there is."},
        {"terrain.import grid.asc 1000", "Error: could not import \"grid.asc\": N must be 129, 257, 513, 1025, 2049 or 4097."},
        {"terrain.import grid.asc x", "Error: could not import \"grid.asc\": N must be 129, 257, 513, 1025, 2049 or 4097."},
        {"terrain.import grid.asc 4294967425", "Error: could not import \"grid.asc\": N must be 129, 257, 513, 1025, 2049 or 4097."},
        {"terrain.import void.asc", "Error: could not import \"void.asc\": it has no valid sample."},
    };
    Application& app = TheApp();
    ASSERT_EQ(mkdir("folder", 0755), 0);
    WriteFile("notes.txt", "not elevation data\n");
    WriteFile("cut.asc", AscGrid(5, 3, false, 1));
    WriteFile("odd.r16", "1234567");
    WriteFile("wide.r16", "");
    ASSERT_EQ(truncate("wide.r16", 2ll * 16386 * 16386), 0); // sparse: no disk taken
    WriteFile("turned.vrt", "<VRTDataset rasterXSize=\"5\" rasterYSize=\"3\">"
                            "<GeoTransform>1000, 8.66, 5, 2030, 5, -8.66</GeoTransform>"
                            "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                            "<SourceFilename relativeToVRT=\"1\">grid.asc</SourceFilename>"
                            "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
    // A GDAL virtual raster claims any size in a few bytes.
    WriteFile("huge.vrt", "<VRTDataset rasterXSize=\"2000000\" rasterYSize=\"2000000\">"
                          "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                          "<SourceFilename relativeToVRT=\"1\">grid.asc</SourceFilename>"
                          "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
    // Sides whose bytes (13 a sample) wrap a 64-bit product to a few GB.
    WriteFile("wraps.vrt", "<VRTDataset rasterXSize=\"660764200\" rasterYSize=\"2147483647\">"
                           "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                           "<SourceFilename relativeToVRT=\"1\">grid.asc</SourceFilename>"
                           "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
    WriteFile("grid.asc", AscGrid(5, 3));
    WriteFile("void.asc", AscGrid(5, 3, true));
    Execute(app, "terrain.seed = 12");
    Execute(app, "terrain.generate");
    const Snapshot before = Snapshot::Of(app);
    for (const Row& r : rows) {
        app.console.lines.clear();
        Execute(app, r.line);
        const std::string error = LastOutput(app.console, Error);
        if (r.whole) {
            EXPECT_EQ(error, r.error);
        } else {
            EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
            EXPECT_EQ(error.back(), '.') << error;
        }
        EXPECT_EQ(LastOutput(app.console, Log), "(none)") << r.line;
        Snapshot::Of(app).ExpectSame(before, r.line);
    }
    // Heights beyond a float at this vertical scale.
    *app.verticalScale = 1e37f; // past the console's bound, as a program may set it
    app.console.lines.clear();
    Execute(app, "terrain.import grid.asc");
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: could not import \"grid.asc\": its heights are not all finite numbers at this terrain.verticalScale.");
    Execute(app, "terrain.verticalScale = 1");
    Snapshot::Of(app).ExpectSame(before, "verticalScale 1e37");
}

// terrain.verticalScale reshapes the imported terrain on screen at once:
// heights, normals and marks as an import at that scale makes them; a
// generated terrain has no metres to scale and stays as it is.
TEST(TerrainImport, VerticalScaleTakesEffectAtOnce)
{
    Application& app = TheApp();
    WriteFile("grid.asc", AscGrid(40, 25));
    const auto importedAt = [](float scale) {
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain("grid.asc", 0, scale, report, reason);
        EXPECT_TRUE(t) << reason;
        return t;
    };
    Execute(app, "terrain.import grid.asc");
    for (const char* value : {"3", "0.25", "1"}) {
        const unsigned int revision = app.terrain.revision;
        Execute(app, std::string("terrain.verticalScale = ") + value);
        const std::unique_ptr<Terrain> want = importedAt((float)atof(value));
        EXPECT_NE(app.terrain.revision, revision) << value << ": what is drawn must be prepared again";
        for (size_t i = 0; i < want->grid.size(); i++) {
            const TerrainVertex &got = app.terrain.grid[i], &w = want->grid[i];
            ASSERT_NEAR(got.height, w.height, 1e-5f * std::fabs(w.height)) << value << ", sample " << i;
            ASSERT_NEAR(got.normal.y, w.normal.y, 1e-5f) << value << ", sample " << i;
        }
        EXPECT_EQ(ActiveSamples(app.terrain), ActiveSamples(*want)) << value;
    }

    Execute(app, "terrain.seed = 5");
    Execute(app, "terrain.generate");
    const Snapshot generated = Snapshot::Of(app);
    Execute(app, "terrain.verticalScale = 2");
    EXPECT_EQ(LastOutput(app.console, Error), "(none)");
    EXPECT_EQ(*app.verticalScale, 2.0f);
    Execute(app, "terrain.verticalScale = 1");
    Snapshot::Of(app).ExpectSame(generated, "verticalScale on a generated terrain");
}

// A scale that is not above 0, or that would take the heights past a float
// (a height of 1e35 m, at most 100 times), is refused with one Error line:
// the scale and the terrain stay as they were.
TEST(TerrainImport, VerticalScaleRefusals)
{
    struct Row { const char* file; const char* value; const char* error; };
    const Row rows[] = {
        {"grid.asc", "0", "terrain.verticalScale must be greater than 0"},
        {"grid.asc", "-2", "terrain.verticalScale must be greater than 0"},
        {"grid.asc", "-1e-30", "terrain.verticalScale must be greater than 0"},
        {"huge.asc", "100", "terrain.verticalScale 100 would make heights that are not finite numbers"},
        {"huge.asc", "1e37", "terrain.verticalScale 100 would make heights that are not finite numbers"},
    };
    Application& app = TheApp();
    WriteFile("grid.asc", AscGrid(5, 3));
    WriteFile("huge.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n1e35 0\n0 0\n");
    Execute(app, "terrain.verticalScale = 1.5");
    std::string imported;
    Snapshot before;
    for (const Row& r : rows) {
        if (imported != r.file) {
            const std::string line = Execute(app, std::string("terrain.import ") + r.file);
            ASSERT_EQ(line.rfind("Imported", 0), 0u) << LastOutput(app.console, Error);
            imported = r.file;
            before = Snapshot::Of(app);
        }
        app.console.lines.clear();
        Execute(app, std::string("terrain.verticalScale = ") + r.value);
        EXPECT_EQ(LastOutput(app.console, Error), r.error) << r.value;
        EXPECT_EQ(*app.verticalScale, 1.5f) << r.value;
        Snapshot::Of(app).ExpectSame(before, r.value);
    }
}

// A change of scale keeps the camera as high above the ground under it as
// it was (in units: what the view shows), wherever it is over the data;
// beyond the data, and over a generated terrain, it stays where it is.
TEST(TerrainImport, VerticalScaleKeepsTheCameraAboveTheGround)
{
    struct Row { const char* value; float x, z, above; bool overData; };
    const Row rows[] = {
        {"3", 0.0f, -200.0f, 7.0f, true},
        {"100", 100.0f, -150.0f, 7.0f, true},
        {"0.25", -250.0f, -250.0f, 40.0f, true},
        {"1", 0.0f, 250.0f, 7.0f, false}, // rows past the data's 25
    };
    Application& app = TheApp();
    WriteFile("grid.asc", AscGrid(40, 25));
    ASSERT_EQ(Execute(app, "terrain.import grid.asc").rfind("Imported", 0), 0u);
    for (const Row& r : rows) {
        app.camera.x = r.x, app.camera.z = r.z;
        float ground = 0.0f;
        ASSERT_EQ(app.GroundUnderCamera(ground), r.overData) << r.value;
        app.camera.y = r.overData ? ground + r.above : 3.0f;
        Execute(app, std::string("terrain.verticalScale = ") + r.value);
        ASSERT_EQ(*app.verticalScale, (float)atof(r.value));
        EXPECT_EQ(app.camera.x, r.x) << r.value;
        EXPECT_EQ(app.camera.z, r.z) << r.value;
        if (r.overData) {
            ASSERT_TRUE(app.GroundUnderCamera(ground));
            EXPECT_NEAR(app.camera.y - ground, r.above, 1e-3f) << r.value;
        } else {
            EXPECT_EQ(app.camera.y, 3.0f) << r.value;
        }
    }
    Execute(app, "terrain.seed = 5; terrain.generate");
    app.camera.y = 12.0f;
    Execute(app, "terrain.verticalScale = 2");
    EXPECT_EQ(app.camera.y, 12.0f) << "a generated terrain's heights do not move";
}

// Tab completes file names after the viewer's file commands, inside folders.
TEST(TerrainImport, FileNamesCompleteAfterTheFileCommands)
{
    Application& app = TheApp();
    ASSERT_EQ(mkdir("dem", 0755), 0);
    WriteFile("dem/N22W160.hgt", "");
    WriteFile("dem/S01.tif", "");
    const struct { const char* typed; const char* completed; } rows[] = {
        {"terrain.import dem/N", "terrain.import dem/N22W160.hgt"},
        {"terrain.export de", "terrain.export dem/"},
        {"screenshot dem/S", "screenshot dem/S01.tif"},
        {"terrain.palette dem/N", "terrain.palette dem/N22W160.hgt"},
        {"terrain.info dem/S", "terrain.info dem/S"},
    };
    for (const auto& r : rows) {
        app.console.lineLeft = r.typed;
        app.console.lineRight.clear();
        app.console.TabComplete();
        EXPECT_EQ(app.console.lineLeft, r.completed) << r.typed;
    }
    app.console.lineLeft.clear();
}
