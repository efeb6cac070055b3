// An import that is not square, drawn as it is: in every drawing path, seen
// from above and from outside, no pixel shows a point past the data's edge
// and none shows anything hanging below the terrain's outer border (the
// skirts of terrain.lod 1); the OBJ export ends at the edge too.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 129 x 64 samples, 10 m apart: the grid is 129 x 129 and the data covers
// rows 0 .. 63 (the north half; the rest used to be a plane at the lowest
// height). Heights rise to the north, with hills, so that chunks of every
// level meet and a ray that passes under the southern edge meets nothing.
const int kFileColumns = 129, kFileRows = 64;

std::string HillGrid()
{
    std::string text = "ncols 129\nnrows 64\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n";
    char value[32];
    for (int r = 0; r < kFileRows; r++) {
        for (int c = 0; c < kFileColumns; c++) {
            const double h = 200.0 - 2.0 * r + 25.0 * std::sin(c * 0.21) * std::cos(r * 0.33) +
                             8.0 * std::sin(c * 0.9 + r * 1.3);
            text.append(value, snprintf(value, sizeof(value), "%.2f ", h));
        }
        text += "\n";
    }
    return text;
}

Application& ImportedHills()
{
    Application& app = TheAppWithWindow();
    WriteFile("hills.asc", HillGrid());
    Execute(app, "terrain.import hills.asc");
    EXPECT_EQ(app.terrain.size, 129);
    app.wireframe = false;
    app.drawNormals = false;
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    *app.hudFps = 0;
    return app;
}

// The full grid's surface at (x, z) in terrain units, as the strips draw it.
float Surface(const Terrain& t, float x, float z)
{
    const float s = t.spacing;
    const int c = std::min((int)(x / s), kFileColumns - 2), r = std::min((int)(z / s), kFileRows - 2);
    const float u = x / s - c, v = z / s - r;
    const float h00 = t.At(r, c).height, h01 = t.At(r, c + 1).height;
    const float h10 = t.At(r + 1, c).height, h11 = t.At(r + 1, c + 1).height;
    return u + v <= 1.0f ? h00 + u * (h01 - h00) + v * (h10 - h00)
                         : h11 + (1.0f - u) * (h10 - h11) + (1.0f - v) * (h01 - h11);
}

struct Seen {
    int covered = 0;
    int beyond = 0; // pixels showing a point past the data
    int below = 0;  // pixels showing a point on the border, under its edge by more than a few pixels
};

// Reads the last frame's depth and looks at every pixel the terrain covers.
Seen Look(const Application& app, float pixelTolerance)
{
    std::vector<float> depth((size_t)kWindowWidth * kWindowHeight);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    GLdouble mv[16], proj[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double k = 0.5 * kWindowWidth * proj[0]; // pixels per unit at unit distance
    const Terrain& t = app.terrain;
    const float lastX = (kFileColumns - 1) * t.spacing, lastZ = (kFileRows - 1) * t.spacing;
    const float slack = 0.25f * t.spacing;
    // The eye in terrain coordinates: the frame draws the terrain moved by
    // half the start-up grid.
    const double shift = kDefaultGridSize * 0.5;
    const double ex = app.camera.x + shift, ey = app.camera.y, ez = app.camera.z + shift;
    Seen seen;
    for (int y = 0; y < kWindowHeight; y++)
        for (int x = 0; x < kWindowWidth; x++) {
            const float d = depth[(size_t)y * kWindowWidth + x];
            if (d >= 1.0f)
                continue;
            seen.covered++;
            double px, py, pz;
            gluUnProject(x + 0.5, y + 0.5, d, mv, proj, viewport, &px, &py, &pz);
            if (px < -slack || pz < -slack || px > lastX + slack || pz > lastZ + slack) {
                seen.beyond++;
                continue;
            }
            // On the data's outer border: how far below the full grid's edge.
            const bool onBorder = px < slack || pz < slack || px > lastX - slack || pz > lastZ - slack;
            if (!onBorder)
                continue;
            const double distance = std::sqrt((px - ex) * (px - ex) + (py - ey) * (py - ey) + (pz - ez) * (pz - ez));
            const float sx = (float)std::min(std::max(px, 0.0), (double)lastX);
            const float sz = (float)std::min(std::max(pz, 0.0), (double)lastZ);
            const float pixels = (float)((Surface(t, sx, sz) - py) * k / distance);
            if (pixels > pixelTolerance && seen.below < 3)
                printf("  %.1f px below the border at (%.2f, %.2f, %.2f)\n", pixels, px, py, pz);
            seen.below += pixels > pixelTolerance;
        }
    return seen;
}

// A survey's island in a rectangle of no data (-9999), with a hole in it:
// 33 x 17 samples, 10 m apart, 4 grid cells to a file cell at 129.
bool OffTheIsland(double r, double c) { return std::pow((c - 16) / 15.5, 2) + std::pow((r - 8) / 8.2, 2) > 1.0; }

std::string IslandGrid()
{
    std::string text = "ncols 33\nnrows 17\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    char value[32];
    for (int r = 0; r < 17; r++) {
        for (int c = 0; c < 33; c++) {
            const bool hole = r >= 7 && r <= 9 && c >= 14 && c <= 17;
            const double h = OffTheIsland(r, c) || hole ? -9999 : 100 + 3 * r + 2 * c + 20 * std::sin(c * 0.7) * std::cos(r * 0.9);
            text.append(value, snprintf(value, sizeof(value), "%.2f ", h));
        }
        text += "\n";
    }
    return text;
}

} // namespace

// An island of data in no data: the line says what was filled and what lies
// outside; every path draws the island, its filled hole included, and no
// pixel shows a point off it (further off than the last grid cell along its
// outline, where a triangle's edge runs between two samples on it).
TEST(DataEdge, NothingDrawnOutsideASurvey)
{
    Application& app = TheAppWithWindow();
    WriteFile("island.asc", IslandGrid());
    EXPECT_EQ(Execute(app, "terrain.import island.asc"),
              "Imported \"island.asc\": 33 x 17 samples, heights 102.52 .. 203.83 m, 12 voids filled, "
              "154 voids outside the data; terrain 129 x 129");
    app.wireframe = false;
    app.drawNormals = false;
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    *app.hudFps = 0;
    struct Path { const char* name; bool quad; int lod; };
    const Path paths[] = {{"quadtree", true, 0}, {"strips", false, 0}, {"chunks", true, 1}};
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        app.camera = Camera{0.0f, -89.0f, 0.0f, 400.0f, -128.0f, 1};
        app.drawQuad = path.quad;
        *app.lodMode = path.lod;
        *app.pixelError = 1.0f;
        for (int i = 0; i < 100; i++) {
            app.UpdateMovement();
            app.RenderFrame();
            if (!path.lod || app.lod.selection.wanted.empty())
                break;
        }
        std::vector<float> depth((size_t)kWindowWidth * kWindowHeight);
        glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        GLdouble mv[16], proj[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const float cell = 4 * app.terrain.spacing; // a file cell in units
        int covered = 0, off = 0;
        for (int y = 0; y < kWindowHeight; y++)
            for (int x = 0; x < kWindowWidth; x++) {
                const float d = depth[(size_t)y * kWindowWidth + x];
                if (d >= 1.0f)
                    continue;
                covered++;
                double px, py, pz;
                gluUnProject(x + 0.5, y + 0.5, d, mv, proj, viewport, &px, &py, &pz);
                // Off the island by more than a grid cell in file samples.
                bool nearIsland = false;
                for (double dr = -0.25; dr <= 0.25; dr += 0.25)
                    for (double dc = -0.25; dc <= 0.25; dc += 0.25)
                        nearIsland = nearIsland || !OffTheIsland(std::round(pz / cell + dr), std::round(px / cell + dc));
                off += !nearIsland;
            }
        EXPECT_GT(covered, 50000);
        EXPECT_EQ(off, 0);
        // The hole's middle (file row 8, columns 15 .. 16) is drawn.
        GLdouble wx, wy, wz;
        const double hx = 15.5 * cell, hz = 8 * cell;
        gluProject(hx, app.terrain.At(32, 62).height, hz, mv, proj, viewport, &wx, &wy, &wz);
        EXPECT_LT(depth[(size_t)(int)wy * kWindowWidth + (int)wx], 1.0f) << "the filled hole is missing";
    }
    // No ground off the island (its north-west corner), ground on it.
    app.camera.x = 2.0f - kTerrainDrawOffset;
    app.camera.z = 2.0f - kTerrainDrawOffset;
    const std::string where = Execute(app, "camera.where");
    EXPECT_NE(where.find("no ground below"), std::string::npos) << where;
    app.camera.x = 15 * 4 * app.terrain.spacing - kTerrainDrawOffset;
    app.camera.z = 4 * 4 * app.terrain.spacing - kTerrainDrawOffset;
    EXPECT_NE(Execute(app, "camera.where").find("above ground"), std::string::npos);
}

// The real irregular survey as the import places the camera: the three paths
// show the same outline (in the chunks, lists of chunks that begin with one
// wholly outside it drew nothing).
TEST(DataEdge, RealSurveyDrawnAlikeByEveryPath)
{
    const char* const file = "/work/shared/data/dem/hugo-site.asc";
    if (!FileExists(file))
        GTEST_SKIP() << file << " is absent";
    Application& app = TheAppWithWindow();
    ASSERT_EQ(Execute(app, std::string("terrain.import ") + file).rfind("Imported", 0), 0u);
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    *app.hudFps = 0;
    struct Path { const char* name; bool quad; int lod; };
    const Path paths[] = {{"quadtree", true, 0}, {"strips", false, 0}, {"chunks", true, 1}};
    std::vector<int> covered;
    for (const Path& path : paths) {
        app.drawQuad = path.quad;
        *app.lodMode = path.lod;
        *app.pixelError = 1.0f;
        for (int i = 0; i < 100; i++) {
            app.UpdateMovement();
            app.RenderFrame();
            if (!path.lod || app.lod.selection.wanted.empty())
                break;
        }
        std::vector<float> depth((size_t)kWindowWidth * kWindowHeight);
        glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        covered.push_back((int)std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; }));
        printf("%s: %d pixels\n", path.name, covered.back());
    }
    EXPECT_GT(covered[0], 40000);
    for (size_t i = 1; i < covered.size(); i++)
        EXPECT_NEAR(covered[i], covered[0], covered[0] / 20) << paths[i].name;
}

// The quadtree, the strips and the chunks at one pixel of error, from above
// and from outside the southern (data) edge and the eastern (grid) border,
// looking in: every covered pixel shows a point of the data, on or within
// three pixels of the full grid's surface.
TEST(DataEdge, NothingDrawnPastTheDataOrBelowTheBorder)
{
    Application& app = ImportedHills();
    struct View { const char* name; Camera camera; };
    // The terrain is drawn from -256.5 to 255.5 on x and z; the data ends at z = -4.5.
    const View views[] = {
        {"above", Camera{0.0f, -89.0f, 0.0f, 700.0f, 0.0f, 1}},
        {"outside the south edge", Camera{-90.0f, -12.0f, 0.0f, 100.0f, 200.0f, 1}},
        {"outside the east border", Camera{180.0f, -10.0f, 400.0f, 90.0f, -130.0f, 1}},
        {"low outside the south-east corner", Camera{-135.0f, -4.0f, 330.0f, 70.0f, 70.0f, 1}},
    };
    // Pixels a point may lie below the full grid's edge: the chunks' error
    // (one pixel) and two for the depth read back; the quadtree's fans follow
    // the edge only as finely as its activation went, which is not bounded
    // on screen (about a unit here).
    struct Path { const char* name; bool quad; int lod; float tolerance; };
    const Path paths[] = {{"quadtree", true, 0, 8.0f}, {"strips", false, 0, 3.0f}, {"chunks", true, 1, 3.0f}};
    for (const View& view : views)
        for (const Path& path : paths) {
            app.camera = view.camera;
            app.drawQuad = path.quad;
            *app.lodMode = path.lod;
            *app.pixelError = 1.0f;
            for (int i = 0; i < 100; i++) { // until every chunk the view asks for is built
                app.UpdateMovement();
                app.RenderFrame();
                if (!path.lod || app.lod.selection.wanted.empty())
                    break;
            }
            const Seen seen = Look(app, path.tolerance);
            printf("%s, %s: %d covered, %d past the data, %d below the border\n", view.name, path.name,
                   seen.covered, seen.beyond, seen.below);
            EXPECT_GT(seen.covered, 20000) << view.name << ", " << path.name;
            EXPECT_EQ(seen.beyond, 0) << view.name << ", " << path.name;
            EXPECT_EQ(seen.below, 0) << view.name << ", " << path.name;
        }
}

// Every vertex of the exported mesh lies on the data, from both paths, and
// every triangle has area.
TEST(DataEdge, MeshExportEndsAtTheEdge)
{
    Application& app = ImportedHills();
    for (bool quad : {true, false}) {
        app.drawQuad = quad;
        Execute(app, "terrain.export hills.obj");
        std::istringstream obj(ReadFile("hills.obj"));
        std::vector<float> xs, zs;
        std::string line;
        int faces = 0, flat = 0;
        while (std::getline(obj, line)) {
            float x, y, z;
            int a, b, c;
            if (sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3) {
                xs.push_back(x);
                zs.push_back(z);
            } else if (sscanf(line.c_str(), "f %d//%*d %d//%*d %d//%*d", &a, &b, &c) == 3) {
                faces++;
                const float area = (xs[b - 1] - xs[a - 1]) * (zs[c - 1] - zs[a - 1]) -
                                   (zs[b - 1] - zs[a - 1]) * (xs[c - 1] - xs[a - 1]);
                flat += area == 0.0f;
            }
        }
        const float lastZ = (kFileRows - 1) * app.terrain.spacing;
        EXPECT_GT(faces, 1000) << (quad ? "quadtree" : "strips");
        EXPECT_EQ(flat, 0) << (quad ? "quadtree" : "strips");
        EXPECT_LE(*std::max_element(zs.begin(), zs.end()), lastZ) << (quad ? "quadtree" : "strips");
        EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), kTerrainSpan) << (quad ? "quadtree" : "strips");
    }
}
