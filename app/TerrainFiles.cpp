// Keeping and sharing a terrain: "terrain.seed" (registered in Application's
// constructor), "terrain.info", "terrain.export" and "screenshot", registered
// after every other name; SaveWholeFile, which both file commands write
// through. The screenshot itself is taken by SaveScreenshots (Screenshot.cpp)
// at the end of the next frame.
#include "app/Application.h"

#include "cvars/SafeFile.h"
#include "terrain/Export.h"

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
}

bool HasExtension(const std::string& name, const char* extension)
{
    const size_t length = strlen(extension);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// The reason comes from errno where the failing call set it; a directory is
// found before anything is tried and sets none.
bool SaveWholeFile(const std::string& path, const std::string& contents, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = strerror(EISDIR);
        return false;
    }
    errno = 0;
    if (ConsoleVars::ReplaceFileContents(path, contents) == ConsoleVars::SaveOk)
        return true;
    reason = errno != 0 ? strerror(errno) : "the file could not be written";
    return false;
}

static std::string FirstWord(std::vector<std::string>* args)
{
    return args && !args->empty() ? (*args)[0] : std::string();
}

bool TerrainInfoCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    const Terrain& t = app->terrain;
    const HeightRange range = HeightRangeOf(t);
    // As an int: the value terrain.seed takes to make this terrain again.
    CurrentConsole->Printf("Seed: %d  Size: %d x %d  Heights: %.2f .. %.2f  Polys: %d", (int)t.seed,
                           t.size, t.size, range.min, range.max, DrawnTriangleCount(t, app->drawQuad));
    return true;
}

// The file's contents by its extension; false (with the reason) for an
// unknown one or a failed encoding.
static bool ExportContents(const Application& app, const std::string& name, std::string& contents,
                           std::string& summary, std::string& reason)
{
    const Terrain& t = app.terrain;
    char text[128];
    if (HasExtension(name, ".obj")) {
        const TerrainMesh mesh = DrawnMesh(t, app.drawQuad);
        contents = MeshObj(t, mesh);
        snprintf(text, sizeof(text), "%d vertices, %d triangles", (int)mesh.samples.size(),
                 (int)mesh.triangles.size() / 3);
        summary = text;
        return true;
    }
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
    snprintf(text, sizeof(text), "%d x %d, heights %.2f .. %.2f", t.size, t.size, range.min, range.max);
    summary = text;
    return true;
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
    std::string contents, summary, reason;
    if (!ExportContents(*app, name, contents, summary, reason) ||
        !SaveWholeFile(name, contents, reason)) {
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
