// Where the camera is: camera.where (and hud.position's line) in degrees and
// metres for a real tile, in units for a generated terrain; camera.fit and
// the placement after an import showing the whole data from above.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The sample of the data's highest height.
void Highest(const Terrain& t, int& row, int& column)
{
    row = column = 0;
    for (int r = 0; r < t.dataRows; r++)
        for (int c = 0; c < t.dataColumns; c++)
            if (t.At(r, c).height > t.At(row, column).height)
                row = r, column = c;
}

void CameraAbove(Application& app, int row, int column, float units)
{
    const Terrain& t = app.terrain;
    app.camera.x = column * t.spacing - kTerrainDrawOffset;
    app.camera.z = row * t.spacing - kTerrainDrawOffset;
    app.camera.y = t.At(row, column).height + units;
}

const char* const kTile = "/work/shared/data/dem/N44W072.hgt";

} // namespace

// The tile's highest sample is Mount Washington's summit, 1,908 m, at about
// 44.2705 N 71.3034 W: within a grid cell of it, with both heights.
TEST(Where, MountWashingtonOnTheWhiteMountainsTile)
{
    struct stat st;
    if (stat(kTile, &st) != 0)
        GTEST_SKIP() << kTile << " is absent";
    Application& app = TheApp();
    ASSERT_EQ(Execute(app, std::string("terrain.import ") + kTile + " 1025").rfind("Imported", 0), 0u);
    const Terrain& t = app.terrain;
    int row, column;
    Highest(t, row, column);
    CameraAbove(app, row, column, 10.0f);
    const std::string where = Execute(app, "camera.where");
    double latitude, longitude, datum, ground;
    char ns, ew;
    ASSERT_EQ(sscanf(where.c_str(), "%lf %c %lf %c, %lf m above datum, %lf m above ground", &latitude, &ns,
                     &longitude, &ew, &datum, &ground), 6) << where;
    EXPECT_EQ(ns, 'N');
    EXPECT_EQ(ew, 'W');
    const double cellLatitude = std::fabs(t.datum.latitudePerUnit) * t.spacing;
    const double cellLongitude = std::fabs(t.datum.longitudePerUnit) * t.spacing;
    EXPECT_NEAR(latitude, 44.2705, cellLatitude) << where;
    EXPECT_NEAR(longitude, 71.3034, cellLongitude) << where;
    EXPECT_NEAR(ground, 10.0 * t.datum.dataPerUnit, 0.1) << where;
    EXPECT_NEAR(datum - ground, 1908.0, 25.0) << where << ": the summit as resampled";
    EXPECT_LE(datum - ground, 1908.5) << where;
}

// Degrees of a raster stored any way round: gdal_translate -a_ullr with
// the corners swapped writes its rows south-up or its columns running west,
// and the north-west sample is still at 10.005 E 46.995 N.
TEST(Where, TurnedRastersInTheirOwnDegrees)
{
    if (system("command -v gdal_translate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal_translate is not installed";
    // 33 x 17 samples rising to the east of file column 0, 0.01 degrees apart.
    std::string grid = "ncols 33\nnrows 17\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int r = 0; r < 17; r++) {
        for (int c = 0; c < 33; c++)
            grid += std::to_string(1000 + 3 * c) + " ";
        grid += "\n";
    }
    WriteFile("grid.asc", grid);
    // Each file read back north-up and west to east: the sample at its
    // north-west corner is file column 0 unless the columns run west.
    struct Row { const char* ullr; double northWest; };
    const Row rows[] = {
        {"10 47 10.33 46.83", 1000},
        {"10 46.83 10.33 47", 1000}, // south-up: file row 0 is the south edge
        {"10.33 47 10 46.83", 1096}, // westward: file column 0 is the east edge
    };
    Application& app = TheApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ullr);
        ASSERT_EQ(system((std::string("gdal_translate -q -of GTiff -a_srs EPSG:4326 -a_ullr ") + row.ullr +
                          " grid.asc turned.tif").c_str()), 0);
        ASSERT_EQ(Execute(app, "terrain.import turned.tif").rfind("Imported", 0), 0u);
        CameraAbove(app, 0, 0, 10.0f);
        const std::string where = Execute(app, "camera.where");
        EXPECT_EQ(where.rfind("46.99500 N 10.00500 E, ", 0), 0u) << where;
        double datum = 0, ground = 0;
        EXPECT_EQ(sscanf(where.c_str(), "%*f N %*f E, %lf m above datum, %lf m above ground", &datum, &ground), 2);
        EXPECT_NEAR(datum - ground, row.northWest, 0.05) << where;
    }
}

// Without degrees, the camera's own coordinates; metres for georeferenced
// data (whatever terrain.verticalScale), units for the rest; nothing under
// the camera said so.
TEST(Where, UnitsAndMetresElsewhere)
{
    Application& app = TheApp();
    UseSeededTerrain(app, 5);
    CameraAbove(app, 256, 128, 10.0f);
    const float height = app.terrain.At(256, 128).height;
    char want[160];
    snprintf(want, sizeof(want), "x -128.50 z -0.50, %.1f above datum, 10.0 above ground", height + 10.0f);
    EXPECT_EQ(Execute(app, "camera.where"), want);
    app.camera.x = -400.0f;
    snprintf(want, sizeof(want), "x -400.00 z -0.50, %.1f above datum, no ground below", height + 10.0f);
    EXPECT_EQ(Execute(app, "camera.where"), want);

    // 10 m cells, 40 m across: a unit is 40 / 512 m.
    WriteFile("grid.asc", "ncols 5\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                          "100 100 100 100 100\n100 100 100 100 100\n100 100 100 100 100\n"
                          "100 100 100 100 100\n100 100 100 100 100\n");
    Execute(app, "terrain.import grid.asc");
    CameraAbove(app, 64, 64, 128.0f);
    EXPECT_EQ(Execute(app, "camera.where"), "x -0.50 z -0.50, 110.0 m above datum, 10.0 m above ground");
    // Twice the exaggeration: twice the units for the same metres.
    Execute(app, "terrain.verticalScale = 2");
    CameraAbove(app, 64, 64, 256.0f);
    EXPECT_EQ(Execute(app, "camera.where"), "x -0.50 z -0.50, 110.0 m above datum, 10.0 m above ground");
    Execute(app, "terrain.verticalScale = 1");
}

// From the south, 30 degrees down, above every height, with every corner of
// the data on screen: a generated terrain, a non-square import, and an
// import made while looking at the sky (which must not leave it so).
TEST(Where, FitShowsTheWholeData)
{
    Application& app = TheAppWithWindow();
    std::string wide = "ncols 9\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n";
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 9; c++)
            wide += std::to_string(100 + r + c) + " ";
        wide += "\n";
    }
    WriteFile("wide.asc", wide);
    for (const char* line : {"camera.fit", "terrain.import wide.asc"}) {
        SCOPED_TRACE(line);
        app.camera = Camera{0, 89.0f, 0, 5.0f, 0, 1}; // looking up from inside the ground
        if (std::string(line) == "camera.fit")
            UseSeededTerrain(app, 77);
        Execute(app, line);
        EXPECT_EQ(app.camera.yaw, 270.0f);
        EXPECT_EQ(app.camera.pitch, -30.0f);
        const Terrain& t = app.terrain;
        float high = t.At(0, 0).height;
        for (int r = 0; r < t.dataRows; r++)
            for (int c = 0; c < t.dataColumns; c++)
                high = std::max(high, t.At(r, c).height);
        EXPECT_GT(app.camera.y, high);

        app.running = true;
        app.RenderFrame(); // leaves the frame's matrices
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int r : {0, t.dataRows - 1})
            for (int c : {0, t.dataColumns - 1}) {
                GLdouble x, y, z;
                gluProject(c * t.spacing, t.At(r, c).height, r * t.spacing, model, projection, viewport, &x, &y, &z);
                EXPECT_TRUE(x >= 0 && x < 1024 && y >= 0 && y < 768 && z > 0 && z < 1)
                    << "corner row " << r << " column " << c << " at " << x << ", " << y << ", " << z;
            }
        Pixel centre = {0, 0, 0};
        ReadShownPixels(512, 384, 1, 1, &centre.r);
        EXPECT_TRUE(centre.r || centre.g || centre.b) << "black at the centre of the view";
    }
}

// The same seed fits to the same place, with the same picture, whatever
// terrain came before it (one of heights in the billions, one far above):
// where a scan of the samples shown puts the camera.
TEST(Where, FitFollowsOnlyTheTerrainShown)
{
    struct Row { const char* before; };
    const Row rows[] = {
        {"terrain.seed = 1"}, // the start-up terrain before
        {"terrain.scaleDiv = 0; terrain.generate"},
        {"terrain.baseHeight = 5000; terrain.generate"},
    };
    Application& app = TheAppWithWindow();
    std::vector<Pixel> first;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        Execute(app, r.before);
        Execute(app, "reset terrain.scaleDiv; reset terrain.baseHeight; terrain.seed = 77; terrain.generate");
        Execute(app, "camera.fit");
        app.running = true;
        app.RenderFrame();
        std::vector<Pixel> picture((size_t)kWindowWidth * kWindowHeight);
        ReadShownPixels(0, 0, kWindowWidth, kWindowHeight, &picture[0].r);
        if (first.empty())
            first = picture;
        EXPECT_TRUE(std::memcmp(picture.data(), first.data(), picture.size() * sizeof(Pixel)) == 0)
            << "the picture differs from the first one";
        const Camera fitted = app.camera;
        app.terrain.Changed(); // the range found again from the samples
        Execute(app, "camera.fit");
        EXPECT_EQ(fitted.x, app.camera.x);
        EXPECT_EQ(fitted.y, app.camera.y);
        EXPECT_EQ(fitted.z, app.camera.z);
    }
}

// hud.position's line under hud.fps: the top-right corner changes with it.
TEST(Where, HudPositionDrawsALine)
{
    Application& app = TheAppWithWindow();
    UseSeededTerrain(app, 5);
    app.camera = Camera{0, 60.0f, 0, 300.0f, 0, 1}; // black sky behind the corner
    std::vector<unsigned char> before(300 * 40 * 3), after(300 * 40 * 3);
    app.RenderFrame();
    ReadShownPixels(1024 - 300, 768 - 40, 300, 40, before.data());
    Execute(app, "hud.position = 1");
    app.RenderFrame();
    ReadShownPixels(1024 - 300, 768 - 40, 300, 40, after.data());
    EXPECT_TRUE(before != after);
}
