// "terrain.drape": an image over the terrain (terrain/Drape.h reads and
// warps it), kept as one mip-mapped texture and drawn by terrain.colors 3.
//
//   TerrainDrapeCommand  reads, uploads, switches terrain.colors to 3
//   AfterImport          a new terrain keeps the drape only where it still lies
//   BeginDrape/EndDrape  the texture and its coordinates, generated from the
//                        vertices' x and z (object-linear), around the
//                        terrain's drawing; the lit vertex colour modulates it
//
// Under terrain.colors 3 the vertices are white and lit, and the texture
// gives every colour: the image's where it lies, the palette's elsewhere
// (RefillDrape writes those texels again when the palette or the heights
// change; the image is not read again).
#include "app/Application.h"

#include "terrain/Drape.h"
#include "terrain/Export.h"
#include "terrain/Png.h"
#include "terrain/TerrainColors.h"

#include <GL/gl.h>
#include <cstdio>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

void RegisterDrapeNames(Application&)
{
    RegisterCVar<CommandFunction>("terrain.drape", TerrainDrapeCommand,
        "terrain.drape FILE: drapes a georeferenced image over the terrain (terrain.colors 3); "
        "alone: says what is draped");
    DropConsole::MarkFileCommand("terrain.drape");
}

// The texels as a new texture with its mip-maps; 0 when the context refused it.
static GLuint UploadDrape(const DrapeImage& image)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

static int LargestTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? side : 2048;
}

// The image in place of the drape (a new texture first: a failure keeps the
// old one), its uncovered texels in the palette's colours.
static bool TakeDrape(Application& app, DrapeImage& image, const std::string& file, std::string& reason)
{
    ComputeColors(app.terrain, ColorMode::Drape, app.palette.stops.empty() ? nullptr : &app.palette);
    FillUncovered(app.terrain, image.width, image.height, image.texelsPerSample, image.texelCovered,
                  image.rgba.data());
    const GLuint texture = UploadDrape(image);
    image.rgba.Release(); // the driver holds them now
    if (texture == 0) {
        reason = "the OpenGL context could not make its texture";
        return false;
    }
    DrapeTexture& d = app.drape;
    if (d.texture != 0)
        glDeleteTextures(1, &d.texture);
    d.texture = texture;
    d.width = image.width;
    d.height = image.height;
    d.sPlane[0] = image.sScale, d.sPlane[1] = 0.0f, d.sPlane[2] = 0.0f, d.sPlane[3] = image.sOffset;
    d.tPlane[0] = 0.0f, d.tPlane[1] = 0.0f, d.tPlane[2] = image.tScale, d.tPlane[3] = image.tOffset;
    d.coveredSamples = image.coveredSamples;
    d.texelsPerSample = image.texelsPerSample;
    d.texelCovered.swap(image.texelCovered);
    d.file = file;
    return true;
}

static void DropDrape(Application& app)
{
    DrapeTexture& d = app.drape;
    if (d.texture != 0)
        glDeleteTextures(1, &d.texture);
    d = DrapeTexture{};
    if (app.colorMode && *app.colorMode == 3)
        *app.colorMode = 1;
}

static double CoveredPercent(const Application& app)
{
    const double samples = (double)app.terrain.dataColumns * app.terrain.dataRows;
    return samples > 0.0 ? 100.0 * app.drape.coveredSamples / samples : 0.0;
}

bool TerrainDrapeCommand(std::vector<std::string>* args)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    if (!args || args->empty()) {
        if (app->drape.texture == 0)
            CurrentConsole->Printf("Drape: none");
        else
            CurrentConsole->Printf("Drape \"%s\": %d x %d texels, %.0f%% of the terrain covered%s",
                                   app->drape.file.c_str(), app->drape.width, app->drape.height,
                                   CoveredPercent(*app), app->colorMode && *app->colorMode == 3 ? "" :
                                   " (terrain.colors 3 shows it)");
        return true;
    }
    const std::string& name = (*args)[0];
    DrapeImage image;
    std::string reason;
    if (!ReadDrape(name, app->terrain, LargestTextureSide(), image, reason) ||
        !TakeDrape(*app, image, name, reason)) {
        CurrentConsole->PrintError("Error: could not drape \"%s\": %s.", name.c_str(), reason.c_str());
        return false;
    }
    if (app->colorMode) {
        *app->colorMode = 3;
        // TakeDrape prepared the colours for it.
        app->preparedColors = PreparedColors{app->terrain.revision, 3, app->paletteSerial};
    }
    CurrentConsole->Printf("Draped \"%s\": %d x %d texels%s, %.0f%% of the terrain covered", name.c_str(),
                           image.width, image.height, image.warped ? " (warped to the terrain's reference system)" : "",
                           CoveredPercent(*app));
    return true;
}

void AfterImport(Application& app)
{
    if (app.drape.texture == 0)
        return;
    const std::string file = app.drape.file;
    DrapeImage image;
    std::string reason;
    if (ReadDrape(file, app.terrain, LargestTextureSide(), image, reason) && TakeDrape(app, image, file, reason)) {
        CurrentConsole->Printf("Drape \"%s\" kept: %.0f%% of the new terrain covered", file.c_str(),
                               CoveredPercent(app));
        return;
    }
    DropDrape(app);
    CurrentConsole->Printf("Drape \"%s\" dropped: %s", file.c_str(), reason.c_str());
}

void Application::RefillDrape()
{
    if (drape.texture == 0)
        return;
    PageBytes rgba;
    if (!rgba.Allocate((size_t)drape.width * drape.height * 4))
        return; // the uncovered texels keep the last palette's colours
    GLint pack = 4, unpack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, drape.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FillUncovered(terrain, drape.width, drape.height, drape.texelsPerSample, drape.texelCovered, rgba.data());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, drape.width, drape.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
}

void Application::RestoreDrape()
{
    drape.lost = false;
    const std::string file = drape.file;
    DrapeImage image;
    std::string reason;
    if (ReadDrape(file, terrain, LargestTextureSide(), image, reason) && TakeDrape(*this, image, file, reason)) {
        preparedColors.mode = -1; // TakeDrape coloured the terrain for the drape: the frame's own colours again
        return;
    }
    DropDrape(*this);
    console.PrintError("Error: the drape \"%s\" could not be made again in the new context: %s.", file.c_str(),
                       reason.c_str());
}

bool Application::BeginDrape()
{
    if (!colorMode || *colorMode != 3 || drape.texture == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, drape.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, drape.sPlane);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, drape.tPlane);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    return true;
}

void Application::EndDrape()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// FILE.obj's base name: "out/mesh.obj" -> "out/mesh", and its last part "mesh".
static std::string WithoutExtension(const std::string& name)
{
    return name.substr(0, name.size() - 4);
}

static std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The texture as the frame draws it, as an RGB PNG (top row: t = 0).
static bool DrapePng(const DrapeTexture& drape, std::string& png)
{
    std::vector<unsigned char> rgb((size_t)drape.width * drape.height * 3);
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, drape.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return EncodePng(rgb.data(), drape.width, drape.height, 3, 8, false, png);
}

bool ExportDrapedObj(Application& app, const std::string& name)
{
    const std::string base = WithoutExtension(name);
    const std::string mtlName = base + ".mtl", pngName = base + ".png";
    const ObjTexture texture{app.drape.sPlane, app.drape.tPlane, LastPart(mtlName)};
    std::string png, summary, reason;
    bool ok = AllFinite(app.terrain);
    if (!ok)
        reason = "the terrain has heights or normals that are not finite numbers";
    else if (!(ok = MemoryAllows(DrawnMeshBytes(app.terrain, app.drawQuad))))
        reason = "not enough memory for the mesh"; // before the image and material files are written
    else if (!(ok = DrapePng(app.drape, png)))
        reason = "the PNG encoder failed";
    ok = ok && SaveWholeFile(pngName, png, reason) && SaveWholeFile(mtlName, DrapeMtl(LastPart(pngName)), reason) &&
         ExportObj(app, name, &texture, summary, reason);
    if (!ok) {
        CurrentConsole->PrintError("Error: could not export \"%s\": %s.", name.c_str(), reason.c_str());
        return false;
    }
    CurrentConsole->Printf("Exported %s: %s, textured by %s (%d x %d)", name.c_str(), summary.c_str(),
                           pngName.c_str(), app.drape.width, app.drape.height);
    return true;
}
