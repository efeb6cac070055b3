// Keeping and sharing a terrain: "terrain.seed" (registered in Application's
// constructor), "terrain.info", "terrain.export" and "screenshot", registered
// after every other name; SaveWholeFile, which both file commands write
// through. The screenshot itself is taken by SaveScreenshots (Screenshot.cpp)
// at the end of the next frame. After them "terrain.size",
// "terrain.verticalScale" and "terrain.import" (elevation files, through
// terrain/Import.h).
#include "app/Application.h"

#include "cvars/Numbers.h"
#include "cvars/SafeFile.h"
#include "terrain/Export.h"
#include "terrain/Import.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

void RegisterTerrainFileCommands()
{
    RegisterCVar<CommandFunction>("terrain.info", TerrainInfoCommand,
                                  "Prints the seed, size, height range and triangle count of the terrain");
    RegisterCVar<CommandFunction>("terrain.export", TerrainExportCommand,
                                  "Exports the terrain: FILE.png (16-bit heightmap), FILE.r16 (raw), FILE.obj (mesh)");
    RegisterCVar<CommandFunction>("screenshot", ScreenshotCommand, "Saves the next frame as a PNG image");
    DropConsole::MarkFileCommand("terrain.export");
    DropConsole::MarkFileCommand("screenshot");
}

bool HasExtension(const std::string& name, const char* extension)
{
    const size_t length = strlen(extension);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

bool SaveWholeFile(const std::string& path, const std::string& contents, std::string& reason)
{
    return ConsoleVars::ReplaceFileContents(path, contents, reason);
}

static std::string FirstWord(std::vector<std::string>* args)
{
    return args && !args->empty() ? (*args)[0] : std::string();
}

std::string SourcesText(const std::vector<std::string>& sources)
{
    std::string text;
    const size_t named = std::min<size_t>(sources.size(), 3);
    for (size_t i = 0; i < named; i++)
        text += (i > 0 ? ", " : "") + sources[i];
    if (sources.size() > named)
        text += " and " + std::to_string(sources.size() - named) + " more";
    return text;
}

bool TerrainInfoCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const Terrain& t = app->terrain;
    Application::InfoFigures& info = app->info;
    if (!info.valid || info.revision != t.revision || info.quadtree != app->drawQuad) {
        const HeightRange range = HeightRangeOf(t);
        info.low = range.min;
        info.high = range.max;
        info.polys = DrawnTriangleCount(t, app->drawQuad);
        info.revision = t.revision;
        info.quadtree = app->drawQuad;
        info.valid = true;
    }
    if (app->importedSources.size() > 1) {
        CurrentConsole->Printf("Files: %s  Size: %d x %d  Heights: %.2f .. %.2f  Polys: %d",
                               SourcesText(app->importedSources).c_str(), t.size, t.size, info.low, info.high,
                               info.polys);
        return true;
    }
    if (!app->importedFile.empty()) {
        CurrentConsole->Printf("File: %s  Size: %d x %d  Heights: %.2f .. %.2f  Polys: %d",
                               app->importedFile.c_str(), t.size, t.size, info.low, info.high, info.polys);
        return true;
    }
    // As an int: the value terrain.seed takes to make this terrain again.
    CurrentConsole->Printf("Seed: %d  Size: %d x %d  Heights: %.2f .. %.2f  Polys: %d", (int)t.seed,
                           t.size, t.size, info.low, info.high, info.polys);
    return true;
}

// The heightmap's contents by the name's extension; false (with the reason)
// for an unknown one or a failed encoding.
static bool HeightmapContents(const Terrain& t, const std::string& name, std::string& contents,
                              std::string& summary, std::string& reason)
{
    if (HasExtension(name, ".png")) {
        if (!HeightmapPng(t, contents)) {
            reason = "the PNG encoder failed";
            return false;
        }
    } else if (HasExtension(name, ".r16")) {
        contents = HeightmapR16(t);
    } else {
        reason = "unknown extension (use .png, .r16 or .obj)";
        return false;
    }
    const HeightRange range = HeightRangeOf(t);
    char text[128];
    snprintf(text, sizeof(text), "%d x %d, heights %.2f .. %.2f", t.size, t.size, range.min, range.max);
    summary = text;
    return true;
}

struct ObjWrite {
    const Terrain& terrain;
    const TerrainMesh& mesh;
    const ObjTexture* texture;
};

static bool WriteObj(FILE* file, void* job)
{
    const ObjWrite& obj = *static_cast<const ObjWrite*>(job);
    return WriteMeshObj(obj.terrain, obj.mesh, file, obj.texture);
}

// The mesh one frame draws, its text written as it is made: at 4097 the
// strips' text is more than 2 GB, the mesh itself (checked first) 1 GB.
bool ExportObj(const Application& app, const std::string& name, const ObjTexture* texture, std::string& summary,
               std::string& reason)
{
    const Terrain& t = app.terrain;
    if (!MemoryAllows(DrawnMeshBytes(t, app.drawQuad))) {
        reason = "not enough memory for the mesh";
        return false;
    }
    const TerrainMesh mesh = DrawnMesh(t, app.drawQuad);
    ObjWrite job{t, mesh, texture};
    if (!ConsoleVars::ReplaceFileWith(name, WriteObj, &job, reason))
        return false;
    char text[128];
    snprintf(text, sizeof(text), "%d vertices, %d triangles", (int)mesh.samples.size(),
             (int)mesh.triangles.size() / 3);
    summary = text;
    return true;
}

static bool ExportFile(const Application& app, const std::string& name, std::string& summary,
                       std::string& reason)
{
    if (!AllFinite(app.terrain)) {
        reason = "the terrain has heights or normals that are not finite numbers";
        return false;
    }
    if (HasExtension(name, ".obj"))
        return ExportObj(app, name, nullptr, summary, reason);
    std::string contents;
    return HeightmapContents(app.terrain, name, contents, summary, reason) &&
           SaveWholeFile(name, contents, reason);
}

bool TerrainExportCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const std::string name = FirstWord(args);
    if (name.empty()) {
        CurrentConsole->PrintError("Error: terrain.export needs a file name: FILE.png, FILE.r16 or FILE.obj.");
        return false;
    }
    app->RefreshColors(); // the mesh keeps the colours the next frame would draw
    if (HasExtension(name, ".obj") && app->drape.texture != 0 && app->colorMode && *app->colorMode == 3)
        return ExportDrapedObj(*app, name);
    std::string summary, reason;
    if (!ExportFile(*app, name, summary, reason)) {
        CurrentConsole->PrintError("Error: could not export \"%s\": %s.", name.c_str(), reason.c_str());
        return false;
    }
    CurrentConsole->Printf("Exported %s: %s", name.c_str(), summary.c_str());
    return true;
}

// Only the name is checked here; the picture is read and written at the end
// of the next frame, when it is complete.
bool ScreenshotCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const std::string name = FirstWord(args);
    if (!name.empty() && !HasExtension(name, ".png")) {
        CurrentConsole->PrintError("Error: could not save screenshot \"%s\": unknown extension (use .png).",
                                   name.c_str());
        return false;
    }
    app->screenshotNames.push_back(name);
    return true;
}

// The last good size, put back when a value that is not one of the sizes
// arrives from the console, a variable file or a script.
static int lastTerrainSize = kDefaultGridSize;

static void TerrainSizeChanged(const int& size)
{
    Application* app = CurrentApplication;
    if (IsGridSize(size)) {
        lastTerrainSize = size;
        return;
    }
    if (app && app->terrainSize)
        *app->terrainSize = lastTerrainSize;
    if (CurrentConsole)
        CurrentConsole->PrintError("terrain.size must be 129, 257, 513, 1025, 2049 or 4097");
    else
        fprintf(stderr, "terrain.size must be 129, 257, 513, 1025, 2049 or 4097\n");
}

bool RescaleHeights(Terrain& terrain, float from, float to)
{
    const double factor = (double)to / from;
    std::vector<float>& heights = terrain.scratch; // its contents mean nothing between calls
    for (size_t i = 0; i < terrain.grid.size(); i++)
        heights[i] = (float)(terrain.grid[i].height * factor);
    if (!UsableHeights(heights.data(), terrain.grid.size()))
        return false;
    for (size_t i = 0; i < terrain.grid.size(); i++) {
        terrain.grid[i].height = heights[i];
        terrain.grid[i].active = false;
    }
    terrain.datum.dataPerUnit /= factor; // the same data values, now at the new scale
    terrain.normalsValid = false;
    terrain.ComputeNormals();
    terrain.Activate(0, 0, terrain.size - 1);
    terrain.countsTaken = false; // a new field for the quadtree's first-frame counts
    terrain.quadPolyCount = 0;
    return true;
}

// The last good scale, put back when a value is refused. The terrain on
// screen follows the scale at once when it was imported (its heights are
// metres times the scale); a generated one has no metres and stays.
static float lastVerticalScale = 1.0f;
const float kMinVerticalScale = 0.01f, kMaxVerticalScale = 100.0f;

// A scale above 0 but outside the bounds is clamped with the registry's own
// note. The bounds are kept here rather than by the registry, which would
// clamp 0 and below too, where they are refused.
static float ClampVerticalScale(float scale)
{
    if (scale >= kMinVerticalScale && scale <= kMaxVerticalScale)
        return scale;
    const float read = scale;
    scale = scale < kMinVerticalScale ? kMinVerticalScale : kMaxVerticalScale;
    using ConsoleVars::ToText;
    if (ConsoleVars::NoteHandler)
        ConsoleVars::NoteHandler("terrain.verticalScale is bounded to [" + ToText<float>(&kMinVerticalScale) + ", " +
                                 ToText<float>(&kMaxVerticalScale) + "]: " + ToText<float>(&read) + " clamped to " +
                                 ToText<float>(&scale));
    return scale;
}

// The heights at a new scale, the camera kept as high above the ground
// under it as it was, so that it neither ends up inside the hills nor
// drifts off above them.
static bool Rescale(Application& app, float scale)
{
    float before = 0.0f, after = 0.0f;
    const bool over = app.GroundUnderCamera(before);
    if (!RescaleHeights(app.terrain, app.importedScale, scale))
        return false;
    if (over && app.GroundUnderCamera(after))
        app.camera.y += after - before;
    return true;
}

static void VerticalScaleChanged(const float& typed)
{
    Application* app = CurrentApplication;
    const char* refusal = nullptr;
    float scale = typed;
    if (!(scale > 0.0f)) {
        refusal = "terrain.verticalScale must be greater than 0";
    } else {
        scale = ClampVerticalScale(scale);
        if (app && app->verticalScale)
            *app->verticalScale = scale;
        if (app && !app->importedFile.empty() && scale != app->importedScale && !Rescale(*app, scale))
            refusal = "terrain.verticalScale %g would make heights that are not finite numbers";
    }
    if (!refusal) {
        lastVerticalScale = scale;
        if (app && !app->importedFile.empty())
            app->importedScale = scale;
        return;
    }
    const float refused = scale;
    if (app && app->verticalScale)
        *app->verticalScale = lastVerticalScale;
    if (CurrentConsole)
        CurrentConsole->PrintError(refusal, refused);
    else {
        fprintf(stderr, refusal, refused);
        fputc('\n', stderr);
    }
}

void RegisterTerrainImportNames()
{
    Application* app = CurrentApplication;
    int& size = RegisterCVar<int>(
        "terrain.size", kDefaultGridSize,
        "Samples per side of the next terrain.generate: 129, 257, 513, 1025, 2049 or 4097", TerrainSizeChanged);
    float& scale = RegisterCVar<float>("terrain.verticalScale", 1.0f,
                                       "Height exaggeration of imported terrain, applied at once (1: true proportions)",
                                       VerticalScaleChanged);
    RegisterCVar<CommandFunction>(
        "terrain.import", TerrainImportCommand,
        "Loads a terrain from an elevation file: GeoTIFF, SRTM .hgt or .hgt.zip, Esri .asc, PNG, .r16, ...");
    DropConsole::MarkFileCommand("terrain.import");
    DropConsole::MarkFilesCommand("terrain.import"); // a mosaic's files, each in turn
    if (app) {
        app->terrainSize = &size;
        app->verticalScale = &scale;
    }
}

// "N" as one of the sizes; 0 for anything else (4294967425 is no 129).
static int SizeArgument(const std::string& word)
{
    int n = 0;
    return ConsoleVars::ReadInt(word, n) && IsGridSize(n) ? n : 0;
}

// The words of terrain.import as files, all but a last one that names no
// file or folder: that one is N.
static std::vector<std::string> ImportFiles(const std::vector<std::string>& args, std::string& sizeWord)
{
    std::vector<std::string> files = args;
    sizeWord.clear();
    struct stat st;
    if (files.size() > 1 && stat(files.back().c_str(), &st) != 0) {
        sizeWord = files.back();
        files.pop_back();
    }
    return files;
}

// The name of the Error and report lines: the file, or the words a mosaic was named by.
static std::string ImportName(const std::vector<std::string>& files)
{
    std::string name;
    for (const std::string& file : files)
        name += (name.empty() ? "" : " ") + file;
    return name;
}

// terrain.import FILE... [N]: read into a new terrain; the one on screen, its
// marks, the camera and every variable change only when all succeeded.
bool TerrainImportCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    if (FirstWord(args).empty()) {
        CurrentConsole->PrintError("Error: terrain.import needs a file name: terrain.import FILE [N].");
        return false;
    }
    std::string sizeWord;
    const std::vector<std::string> files = ImportFiles(*args, sizeWord);
    const std::string name = ImportName(files);
    int n = 0;
    if (!sizeWord.empty()) {
        n = SizeArgument(sizeWord);
        if (n == 0) {
            CurrentConsole->PrintError("Error: could not import \"%s\": N must be 129, 257, 513, 1025, 2049 or 4097.",
                                       name.c_str());
            return false;
        }
    }
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> next =
        ImportTerrain(files, n, app->verticalScale ? *app->verticalScale : 1.0f, report, reason);
    if (!next) {
        CurrentConsole->PrintError("Error: could not import \"%s\": %s.", name.c_str(), reason.c_str());
        return false;
    }
    app->terrain.TakeTerrain(*next);
    next.reset(); // the old grid's memory back now
    app->importedFile = name;
    app->importedSources = report.sources;
    app->importedScale = app->verticalScale ? *app->verticalScale : 1.0f;
    app->FitCamera(); // whatever the camera looked at before, the new data is in view
    // A mosaic is named by its files: "a mosaic of 4 files (a.tif, b.tif, c.tif and 1 more)".
    const std::string what = report.sources.size() > 1 ? "a mosaic of " + std::to_string(report.sources.size()) +
                                                             " files (" + SourcesText(report.sources) + ")"
                                                       : "\"" + name + "\"";
    // The voids around an irregular survey are named only where there are some.
    char outside[64] = "";
    if (report.voidsOutside > 0)
        snprintf(outside, sizeof(outside), ", %lld voids outside the data", report.voidsOutside);
    CurrentConsole->Printf("Imported %s: %d x %d samples, heights %.2f .. %.2f%s, %lld voids filled%s; terrain %d x %d",
                           what.c_str(), report.width, report.height, report.lowest, report.highest,
                           report.georeferenced ? " m" : "", report.voidsFilled, outside, app->terrain.size,
                           app->terrain.size);
    AfterImport(*app);
    return true;
}
