// Keeping and sharing a terrain from the console: terrain.seed, terrain.info,
// terrain.export and screenshot, their files read back, and their errors.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPng.h"
#include "tests/common/TestWindow.h"
#include "terrain/Export.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <GL/gl.h>
#include <algorithm>
#include <functional>
#include <cstring>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ConsoleVars::CVarHelp;
using ConsoleVars::GetTrie;

// Names in the working directory, sorted.
static std::vector<std::string> DirectoryNames()
{
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The window is open, every frame checked, and the terrain comes from a seed.
class TerrainFiles : public AppWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppWindowTest::SetUp());
        UseSeededTerrain(app, 2024u);
    }
};

static int LineCount(const std::string& text, const char* prefix)
{
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        count += text.compare(at, strlen(prefix), prefix) == 0;
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

TEST_F(TerrainFiles, NamesRegisteredLastInOrder)
{
    struct Row { const char* name; const char* value; const char* help; };
    const Row rows[] = {
        {"terrain.seed", "0", "Seed of the next terrain.generate (0: from the clock)"},
        {"terrain.info", nullptr, "Prints the seed, size, height range and triangle count of the terrain"},
        {"terrain.export", nullptr, "Exports the terrain: FILE.png (16-bit heightmap), FILE.r16 (raw), FILE.obj (mesh)"},
        {"screenshot", nullptr, "Saves the next frame as a PNG image"},
        {"terrain.size", "513", "Samples per side of the next terrain.generate: 129, 257, 513, 1025, 2049 or 4097"},
        {"terrain.verticalScale", "1", "Height exaggeration of imported terrain, applied at once (1: true proportions)"},
        {"terrain.import", nullptr,
         "Loads a terrain from an elevation file: GeoTIFF, SRTM .hgt or .hgt.zip, Esri .asc, PNG, .r16, ..."},
    };
    const int count = sizeof(rows) / sizeof(rows[0]);
    const std::vector<std::string>& names = GetTrie().names;
    // Names registered later (the view's) follow them.
    const size_t first = std::find(names.begin(), names.end(), "terrain.seed") - names.begin();
    ASSERT_LE(first + count, names.size());
    for (int i = 0; i < count; i++) {
        const Row& r = rows[i];
        EXPECT_EQ(names[first + i], r.name);
        EXPECT_EQ(CVarHelp(r.name), r.help) << r.name;
        ConsoleVars::TrieNode* leaf = GetTrie().Find(r.name);
        ASSERT_NE(leaf, nullptr) << r.name;
        EXPECT_EQ(ConsoleVars::IsCommand(leaf), r.value == nullptr) << r.name;
        if (r.value) {
            EXPECT_EQ(ConsoleVars::RecordOf(leaf)->ValueText(), r.value) << r.name;
        }
    }
    // The built-in commands, registered at the console's first use before,
    // stay ahead of them.
    EXPECT_LT(std::find(names.begin(), names.end(), "script.load") - names.begin(),
              std::find(names.begin(), names.end(), "terrain.seed") - names.begin());
}

// A seed other than 0 gives the same field at every terrain.generate;
// 0 takes one from the clock. terrain.info shows the seed either way.
TEST_F(TerrainFiles, SeedReproducesTheFieldAndInfoShowsIt)
{
    struct Row { const char* seedText; unsigned int seed; const char* shown; };
    const Row rows[] = {
        {"4242", 4242u, "Seed: 4242  "},
        {"-7", (unsigned int)-7, "Seed: -7  "},
    };
    app.randScale = 80.0f; // generation parameters other than the defaults count too
    auto reference = NewTerrain();
    for (const Row& r : rows) {
        Execute(app, std::string("terrain.seed = ") + r.seedText);
        reference->GenerateFromSeed(r.seed, 0.0f, 80.0f, 2.5f);
        for (int run = 0; run < 2; run++) {
            MakeFlat(app.terrain);
            Execute(app, "terrain.generate");
            EXPECT_EQ(FirstDifference(app.terrain, *reference, true), "") << r.seedText << " run " << run;
        }
        EXPECT_EQ(Execute(app, "terrain.info").rfind(r.shown, 0), 0u) << Execute(app, "terrain.info");
    }

    Execute(app, "terrain.seed = 0");
    const unsigned int before = (unsigned int)time(nullptr);
    Execute(app, "terrain.generate");
    const unsigned int after = (unsigned int)time(nullptr);
    EXPECT_GE(app.terrain.seed, before);
    EXPECT_LE(app.terrain.seed, after);
    reference->GenerateFromSeed(app.terrain.seed, 0.0f, 80.0f, 2.5f);
    EXPECT_EQ(FirstDifference(app.terrain, *reference, true), "");
    EXPECT_EQ(Execute(app, "terrain.info").rfind("Seed: " + std::to_string(app.terrain.seed) + "  ", 0), 0u);
}

// On each path, P of terrain.info and T of the OBJ export are the triangles
// that path draws per frame: the quadtree's counted fans, or 512 x 512 x 2
// for the strips (polyCount keeps counting 2 per column sent there).
TEST_F(TerrainFiles, InfoAndExportLinesOnBothPaths)
{
    MakeFlat(app.terrain);
    app.terrain.At(10, 20).height = -1.234f;
    app.terrain.At(30, 40).height = 5.678f;
    app.terrain.Changed();
    app.terrain.seed = 99;
    for (bool quad : {false, true}) {
        app.drawQuad = quad;
        Frame();
        const int polys = quad ? app.terrain.quadPolyCount : 512 * 512 * 2;
        ASSERT_GT(polys, 0);
        const std::string what = quad ? "quadtree" : "strips";
        EXPECT_EQ(Execute(app, "terrain.info"),
                  "Seed: 99  Size: 513 x 513  Heights: -1.23 .. 5.68  Polys: " + std::to_string(polys)) << what;

        const std::string objLine = Execute(app, "terrain.export Mesh.OBJ");
        const std::string obj = ReadFile("Mesh.OBJ");
        const int vertices = LineCount(obj, "v ");
        EXPECT_EQ(objLine, "Exported Mesh.OBJ: " + std::to_string(vertices) + " vertices, " +
                               std::to_string(polys) + " triangles") << what;
        EXPECT_EQ(LineCount(obj, "f "), polys) << what;
        EXPECT_EQ(LineCount(obj, "vn "), vertices) << what;
        if (!quad) {
            EXPECT_EQ(vertices, 513 * 513);
        }
    }
    const std::string rows[][2] = {
        {"terrain.export height.png", "Exported height.png: 513 x 513, heights -1.23 .. 5.68"},
        {"terrain.export height.R16", "Exported height.R16: 513 x 513, heights -1.23 .. 5.68"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Execute(app, r[0]), r[1]);
    TestImage image;
    ASSERT_TRUE(ReadPng("height.png", image));
    EXPECT_EQ(image.samples[10 * 513 + 20], 0u);
    EXPECT_EQ(image.samples[30 * 513 + 40], 65535u);
    EXPECT_EQ(ReadFile("height.R16").size(), 513u * 513u * 2);
}

// One Error line naming the file and the reason; nothing left behind, not
// even a temporary file. An existing file is replaced by a complete one.
TEST_F(TerrainFiles, ExportErrorsLeaveNoFile)
{
    struct Row { const char* line; const char* error; };
    const Row rows[] = {
        {"terrain.export", "Error: terrain.export needs a file name: FILE.png, FILE.r16 or FILE.obj."},
        {"terrain.export map.jpg", "Error: could not export \"map.jpg\": unknown extension (use .png, .r16 or .obj)."},
        {"terrain.export png", "Error: could not export \"png\": unknown extension (use .png, .r16 or .obj)."},
        {"terrain.export missing/map.png", "Error: could not export \"missing/map.png\": No such file or directory."},
        {"terrain.export missing/map.obj", "Error: could not export \"missing/map.obj\": No such file or directory."},
        {"terrain.export folder.r16", "Error: could not export \"folder.r16\": Is a directory."},
        {"terrain.export keep.png/map.png", "Error: could not export \"keep.png/map.png\": Not a directory."},
    };
    ASSERT_EQ(mkdir("folder.r16", 0755), 0);
    WriteFile("keep.png", "old contents");
    for (const Row& r : rows) {
        app.console.lines.clear();
        Execute(app, r.line);
        EXPECT_EQ(LastOutput(app.console, Error), r.error) << r.line;
        EXPECT_EQ(LastOutput(app.console, Log), "(none)") << r.line;
        EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"folder.r16", "keep.png"})) << r.line;
    }

    EXPECT_EQ(Execute(app, "terrain.export keep.png").rfind("Exported keep.png: ", 0), 0u);
    TestImage image;
    EXPECT_TRUE(ReadPng("keep.png", image));
    EXPECT_EQ(image.samples.size(), 513u * 513u);
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"folder.r16", "keep.png"}));
}

// The address space (soft limit) held to `headroom` bytes above what is
// mapped now, or unlimited again with 0.
static void LimitAddressSpace(size_t headroom)
{
    rlimit limit = {RLIM_INFINITY, RLIM_INFINITY};
    if (headroom != 0) {
        long pages = 0;
        FILE* const f = fopen("/proc/self/statm", "r");
        ASSERT_TRUE(f && fscanf(f, "%ld", &pages) == 1);
        fclose(f);
        limit.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + headroom;
    }
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// The OBJ text is written as it is made, never held whole: with room for the
// strips' mesh (16 MB at 513) but not for their text (40 MB), the export
// writes the same text the mesh gives in memory.
TEST_F(TerrainFiles, ObjWrittenAsItIsMade)
{
    app.drawQuad = false;
    Frame();
    LimitAddressSpace(28u << 20);
    const std::string line = Execute(app, "terrain.export strips.obj");
    LimitAddressSpace(0);
    EXPECT_EQ(line, "Exported strips.obj: 263169 vertices, 524288 triangles");
    EXPECT_TRUE(ReadFile("strips.obj") == MeshObj(app.terrain, DrawnMesh(app.terrain, false)));
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"strips.obj"}));
}

// A write that fails part way (here: the file size limit) leaves the file
// that was there, whole, and no temporary file.
TEST_F(TerrainFiles, ObjWriteFailureKeepsTheOldFile)
{
    app.drawQuad = false;
    Frame();
    WriteFile("mesh.obj", "old contents");
    signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
    rlimit limit = {1u << 20, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    app.console.lines.clear();
    Execute(app, "terrain.export mesh.obj");
    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(LastOutput(app.console, Error), "Error: could not export \"mesh.obj\": File too large.");
    EXPECT_EQ(ReadFile("mesh.obj"), "old contents");
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"mesh.obj"}));
}

// What the window shows after the frame, bottom row first.
static std::vector<unsigned char> ShownPicture()
{
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    ReadShownPixels(0, 0, 1024, 768, rgb.data());
    return rgb;
}

// Every screenshot asked for is the next frame as shown, console included;
// without a name the first free screenshot-NNNN.png is taken and an existing
// one kept. The frame before shows only the night sky, so a picture read from
// the wrong buffer or at the wrong time differs.
TEST_F(TerrainFiles, ScreenshotIsTheNextFrame)
{
    const Camera terrainView = {0, -30, 0, app.camera.y + 50.0f, 0, 1};
    app.camera = Camera{0, 60, 0, terrainView.y, 0, 1};
    Frame();
    WriteFile("screenshot-0001.png", "keep");
    for (const char* line : {"screenshot", "screenshot", "screenshot Named.PNG"})
        Execute(app, line);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"screenshot-0001.png"}); // nothing before the frame
    app.camera = terrainView;
    app.console.bIsOpen = true;
    app.console.bIsAnimating = false;
    Frame();
    const std::vector<unsigned char> shown = ShownPicture();

    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Named.PNG", "screenshot-0001.png",
                                                          "screenshot-0002.png", "screenshot-0003.png"}));
    EXPECT_EQ(ReadFile("screenshot-0001.png"), "keep");
    TestImage image;
    ASSERT_TRUE(ReadPng("screenshot-0002.png", image));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(image.samples.size(), shown.size());
    // Lit values in the top and the bottom 100 rows: the console's band and
    // the terrain near the camera.
    int differ = 0, litTop = 0, litBottom = 0;
    for (int y = 0; y < 768; y++)
        for (int i = 0; i < 1024 * 3; i++) {
            const unsigned char want = shown[(767 - y) * 1024 * 3 + i]; // top row first in the file
            differ += image.samples[y * 1024 * 3 + i] != want;
            litTop += y < 100 && want != 0;
            litBottom += y >= 668 && want != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(litTop, 100 * 1024 * 3 * 9 / 10);
    EXPECT_GT(litBottom, 100 * 1024 * 3 * 9 / 10);
    EXPECT_EQ(ReadFile("screenshot-0003.png"), ReadFile("screenshot-0002.png"));
    EXPECT_EQ(ReadFile("Named.PNG"), ReadFile("screenshot-0002.png"));

    std::vector<std::string> saved;
    for (const ConsoleLine& line : app.console.lines)
        if (line.kind == Log)
            saved.insert(saved.begin(), line.text);
    EXPECT_EQ(saved, (std::vector<std::string>{"Saved screenshot screenshot-0002.png",
                                               "Saved screenshot screenshot-0003.png",
                                               "Saved screenshot Named.PNG"}));
    Frame(); // asked for once: the next frame saves nothing
    EXPECT_EQ(DirectoryNames().size(), 4u);
}

// Without framebuffer objects the picture is read from the read buffer as it
// stands: still the frame as shown.
TEST_F(TerrainFiles, ScreenshotWithoutFramebufferCalls)
{
    app.camera = Camera{0, -30, 0, app.camera.y + 50.0f, 0, 1};
    ASSERT_TRUE(app.gl.framebuffers) << "this context should have framebuffer objects";
    app.gl.framebuffers = false;
    Execute(app, "screenshot fallback.png");
    Frame();
    app.gl.framebuffers = true;
    const std::vector<unsigned char> shown = ShownPicture();
    TestImage image;
    ASSERT_TRUE(ReadPng("fallback.png", image));
    ASSERT_EQ(image.samples.size(), shown.size());
    int differ = 0, lit = 0;
    for (int y = 0; y < 768; y++)
        for (int i = 0; i < 1024 * 3; i++) {
            const unsigned char want = shown[(767 - y) * 1024 * 3 + i]; // top row first in the file
            differ += image.samples[y * 1024 * 3 + i] != want;
            lit += want != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, 1024 * 768 * 3 / 4);
}

TEST_F(TerrainFiles, ScreenshotErrorsLeaveNoFile)
{
    Execute(app, "screenshot shot.jpg");
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: could not save screenshot \"shot.jpg\": unknown extension (use .png).");
    EXPECT_TRUE(app.screenshotNames.empty());

    // The name and the system's reason, for every name asked for in the frame.
    ASSERT_EQ(mkdir("folder.png", 0755), 0);
    Execute(app, "screenshot missing/shot.png");
    Execute(app, "screenshot folder.png");
    Frame();
    std::vector<std::string> errors;
    for (const ConsoleLine& line : app.console.lines)
        if (line.kind == Error && line.text.find("shot.jpg") == std::string::npos)
            errors.insert(errors.begin(), line.text); // lines are newest first
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Error: could not save screenshot \"missing/shot.png\": No such file or directory.",
                          "Error: could not save screenshot \"folder.png\": Is a directory."}));
    EXPECT_EQ(LastOutput(app.console, Log), "(none)");
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"folder.png"});
}

// terrain.info keeps its figures between changes: after each change below it
// says what a fresh count of the terrain says.
TEST_F(TerrainFiles, InfoFollowsEveryChange)
{
    const auto reference = [this] {
        const HeightRange range = HeightRangeOf(app.terrain);
        char text[160];
        snprintf(text, sizeof(text), "Seed: %d  Size: %d x %d  Heights: %.2f .. %.2f  Polys: %d",
                 (int)app.terrain.seed, app.terrain.size, app.terrain.size, range.min, range.max,
                 DrawnTriangleCount(app.terrain, app.drawQuad));
        return std::string(text);
    };
    const struct {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"none", [] {}},
        {"a height written in place", [this] { app.terrain.At(7, 9).height = 250.0f; app.terrain.Changed(); }},
        {"terrain.generate", [this] { Execute(app, "terrain.seed = 77; terrain.generate"); }},
        {"drawn as strips", [this] { app.drawQuad = false; }},
        {"drawn by the quadtree again", [this] { app.drawQuad = true; }},
        {"marks of a corner only", [this] {
             for (TerrainVertex& v : app.terrain.grid)
                 v.active = false;
             app.terrain.Activate(0, 0, 128);
         }},
        {"marks made again", [this] { app.terrain.Activate(0, 0, app.terrain.size - 1); }},
        {"terrain.size", [this] { Execute(app, "terrain.size = 257; terrain.generate"); }},
    };
    std::string before;
    for (const auto& step : steps) {
        step.apply();
        const std::string info = Execute(app, "terrain.info");
        EXPECT_EQ(info, reference()) << step.change;
        EXPECT_NE(info, before) << step.change;
        before = info;
        EXPECT_EQ(Execute(app, "terrain.info"), info) << step.change;
    }
}
