// The application: window and fixed OpenGL state, main-loop pass, camera,
// input, frame rendering and the application's console variables and commands.
//
//   Application.cpp  construction (the start-up sequence), InitGraphics, RunFrame
//   Camera.cpp       Camera
//   Input.cpp        HandleEvent, UpdateMovement, movement commands, default bindings
//   Render.cpp       RenderFrame
//   LodRender.cpp    DrawLodTerrain: the chunks of terrain.lod 1, built and drawn
//   SceneFrame.cpp   renderer: the scene drawn with the fixed-function pipeline
//                    or with shaders (SceneShader.h), chosen per frame;
//                    the scene's GL objects released or forgotten with the context
//   Hud.cpp          hud.fps and hud.position: the frame clock, the texts and where they are drawn
//   Look.cpp         terrain.colors, terrain.palette, sky, fog: colours kept
//                    current (RefreshColors), the sky drawn, the fog set
//   Where.cpp        camera.where, camera.fit: the camera in the data's terms
//   AppCommands.cpp  polyCount, terrain.generate, camera.getPos, camera.setPos
//   TerrainFiles.cpp terrain.info, terrain.export, screenshot, SaveWholeFile,
//                    terrain.size, terrain.verticalScale, terrain.import
//   Screenshot.cpp   SaveScreenshots
//   main.cpp         the global Application and main
#pragma once

#include "app/Camera.h"
#include "app/SceneShader.h"
#include "app/SkyDome.h"
#include "console/DropConsole.h"
#ifndef __EMSCRIPTEN__
#include "console/RemoteConsole.h"
#endif
#include "terrain/ChunkLod.h"
#include "terrain/ChunkTreeBuilder.h"
#include "terrain/Palette.h"
#include "terrain/Terrain.h"

#include <GL/gl.h>
#include <SDL.h>
#include <memory>
#include <string>
#include <vector>

const int kWindowWidth = 1024;
const int kWindowHeight = 768;
// RenderFrame draws terrain x and z at world x - kTerrainDrawOffset, z - kTerrainDrawOffset:
// where the 513-sample terrain has always been drawn, at every size.
const float kTerrainDrawOffset = (float)(kDefaultGridSize * 0.5);

// Terrain geometry prepared from the grid and replayed every frame until the
// terrain changes: the quadtree fans and the strips as vertex buffers drawn as
// the same fans and strips, the normals overlay as a display list recorded
// from its immediate calls.
struct PreparedGeometry {
    GLuint list;           // display list, 0: none
    GLuint buffer;         // vertex buffer of MeshVertex, 0: none
    std::vector<GLint> first;   // per primitive of the buffer: first vertex
    std::vector<GLsizei> count; // and vertex count
    bool prepared;         // false: never prepared
    unsigned int revision; // Terrain::revision it was prepared from
    int vertices;          // vertices one replay sends
    int triangles;         // triangles one replay draws, counted as the drawing counts them
};

// The chunks terrain.lod 1 draws: the tree of the terrain they were built from,
// the cache of built chunks (cache slot i holds its chunk's vertices at vertex
// i * kChunkVertices of one vertex buffer; all are drawn with one index strip
// in one call) and the last frame's selection. The tree is built by `builder`
// on a worker thread; until it arrives the quadtree is drawn. Missing chunks
// are built in the frame that asks for them, within buildBudgetMs; until then
// their parent is drawn in their place.
struct LodMesh {
    ChunkTree tree;
    ChunkTreeBuilder builder;
    ChunkCache cache;
    LodSelection selection;
    GLuint vertexBuffer = 0;         // cacheSlots chunks of kChunkVertices, 0: none yet
    int bufferSlots = 0;             // chunks the vertex buffer was made for
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    std::vector<MeshVertex> scratch; // one chunk's vertices while it is built
    std::vector<GLsizei> counts;     // per drawn chunk: indexCount
    std::vector<const void*> offsets; // per drawn chunk: 0 (the shared strip)
    std::vector<GLint> baseVertex;   // per drawn chunk: its slot's first vertex
    // Where an irregular survey's outline passes (Terrain::outside), each
    // slot has a strip of its own after the shared one in the index buffer:
    // ownStrips slots of indexCount indices, slotIndices used of each.
    int ownStrips = 0;
    std::vector<GLsizei> slotIndices;
    std::vector<unsigned short> stripScratch; // one chunk's own strip while it is built
    // The same strips as the index buffer holds them, for the shader path,
    // which offsets them on the CPU (ES and WebGL 2 have no base vertex);
    // stripRevision counts every strip written, so its lists follow.
    std::vector<unsigned short> slotStrips;
    unsigned int stripRevision = 0;
    std::vector<const unsigned short*> drawnStrips; // the shader path's frame: each drawn chunk's own strip
    std::vector<int> drawnStripLengths;             // and its length
    bool prepared = false;
    unsigned int heightsRevision = 0;    // Terrain::heightsRevision the tree was built from
    unsigned int appearanceRevision = 0; // Terrain::appearanceRevision the cached chunks were built with
    int cacheSlots = 4096;           // chunks kept at most
    double buildBudgetMs = 2.0;      // building time a frame may spend
    int triangles = 0, vertices = 0; // drawn by the last frame
    int built = 0;                   // chunks built by the last frame
    bool waiting = false;            // the last frame drew the quadtree: no tree yet
};

// The image terrain.drape put over the terrain, as every renderer reads it.
struct DrapeTexture {
    GLuint texture = 0;         // RGBA, mip-mapped; 0: nothing draped
    int width = 0, height = 0;  // texels
    // Texture coordinates from the terrain's units, object-linear:
    // s = sPlane . (x, y, z, 1), t = tPlane . (x, y, z, 1).
    float sPlane[4] = {0, 0, 0, 0}, tPlane[4] = {0, 0, 0, 0};
    // The texels the image does not cover hold the palette's colour of
    // their nearest sample (RefillDrape writes them after every change of
    // the palette or the heights): one bit a texel says which.
    double texelsPerSample = 1.0;
    std::vector<bool> texelCovered;
    long long coveredSamples = 0; // of the data's samples
    std::string file;
    // The texture went with its context (ReleaseGL, ContextLost): the next
    // frame reads `file` again into the current one.
    bool lost = false;
};

// The colours last prepared on the terrain: current while all three match.
struct PreparedColors {
    unsigned int heightsRevision = 0; // Terrain::heightsRevision they were made for
    int mode = 0;                   // terrain.colors they were made for
    unsigned int paletteSerial = 0; // Application::paletteSerial they were made with
};
// What the context offers beyond OpenGL 1.5, asked once when the window
// opens. Without them the viewer draws the same pictures the long way.
struct GLFeatures {
    bool baseVertex = false;   // glMultiDrawElementsBaseVertex (3.2 or ARB_draw_elements_base_vertex)
    bool framebuffers = false; // glBindFramebuffer and its bindings (3.0 or ARB_framebuffer_object)
    bool fixedFunction = true; // lighting, fog, client arrays, display lists: not in core or ES contexts
    bool fences = false;       // glFenceSync and glClientWaitSync (3.2 or ARB_sync)
};
// From the current context's version and extensions.
GLFeatures QueryGLFeatures();

// What the scene is drawn with ("renderer"): the fixed-function pipeline
// where the context has it, shaders where not (Auto), or either forced.
enum class SceneRenderer { Auto, Fixed, Shader };

// Frame times for hud.fps: frames and time are summed until half a second has
// passed, then that average is shown until the next half second.
struct FrameClock {
    double last = 0;                // time of the last Tick, seconds; 0: none yet
    double sum = 0;                 // seconds of the frames counted since shownAt
    int frames = 0;
    double shownMs = 0;             // average frame time shown
};

class Application {
public:
    SDL_Surface* screen;
    bool running;
    Camera camera;
    DropConsole console;
    Terrain terrain;
    bool& wireframe;   // "wireframe"
    bool& lighting;    // "lighting"
    bool& drawNormals; // "drawNormals"
    bool& drawQuad;    // "terrain.drawQuad"
    float& baseHeight; // "terrain.baseHeight"
    float& randScale;  // "terrain.randScale"
    float& scaleDiv;   // "terrain.scaleDiv"
    bool mouseCaptured;
    bool pointerAway = true; // moved off the window centre since the last warp
    unsigned int closedKeysTaken = 0; // key presses the closed console took (bindings): the browser saves after them
    int polyCount; // triangles counted by the strip path
    PreparedGeometry quadMesh, stripMesh, normalsMesh;
    // False draws the terrain call by call every frame: the reference the
    // prepared geometry is tested against.
    bool replayPrepared;
    bool keyForward, keyLeft, keyBack, keyRight; // held by +forward, +moveleft, +back, +moveright
    int* terrainSeed; // "terrain.seed", registered after the built-in commands
    int* terrainSize; // "terrain.size", registered after every name above
    float* verticalScale; // "terrain.verticalScale"
    std::string importedFile; // the file the terrain came from; "" when generated
    std::vector<std::string> importedSources; // the files it was read from (a mosaic's, in order)
    float importedScale;      // the terrain.verticalScale its heights are at, when imported
    int* lodMode;     // "terrain.lod", registered after every other name
    float* pixelError; // "terrain.pixelError"
    int* hudFps;      // "hud.fps"
    LodMesh lod;
    GLFeatures gl; // set by InitGraphics; a test may clear one to take the other path
    FrameClock frameClock;
    // Screenshots asked for since the last frame; "" takes the next free name.
    std::vector<std::string> screenshotNames;
    int* colorMode;    // "terrain.colors", registered after every name above
    int* sky;          // "sky"
    float* fog;        // "fog"
    int* hudPosition;  // "hud.position"
    Palette palette;   // terrain.palette's colour file; no stops: the built-in tint
    std::string paletteFile;
    unsigned int paletteSerial; // counts every change of palette
    PreparedColors preparedColors;
#ifndef __EMSCRIPTEN__
    // The console over the network (rcon.*): made last, so its names follow
    // every other; served once a frame by RunFrame. A browser's page listens
    // on no port: the web build has none.
    std::unique_ptr<RemoteConsole> remote;
#endif
    DrapeTexture drape; // terrain.drape's image
    // terrain.info's figures for the terrain at `revision` drawn by the
    // quadtree or not: its height range is a pass over every sample and its
    // triangle count a walk of the quadtree (2-4 ms at 513 together), paid
    // once per change of the terrain, not at every request.
    struct InfoFigures {
        bool valid = false;
        unsigned int revision = 0;
        bool quadtree = false;
        float low = 0.0f, high = 0.0f;
        int polys = 0;
    } info;
    std::string* renderer;        // "renderer", registered after every name above
    SceneRenderer rendererChoice; // what it says, set as it changes
    SceneShader sceneShader;      // the shader path's objects in the current context
    bool sceneShaderRefused;      // they could not be made in this context
    bool shaderSceneDrawn;        // the last frame's scene was drawn with shaders

    // The start-up sequence: variables, commands, first terrain, activation,
    // camera placement. Runs during static initialisation for the global.
    // With terrainLater the first terrain is left to MakeFirstTerrain.
    explicit Application(bool terrainLater = false);
    // The first terrain, activated, the camera above it. Touches nothing
    // InitGraphics does, so the two may run at once on two threads.
    void MakeFirstTerrain();

    bool InitGraphics();
    // One pass of the main loop: all pending events, movement, rendering.
    void RunFrame();
    void HandleEvent(const SDL_Event& event);
    void UpdateMovement();
    void RenderFrame();
    // The frame's scene (terrain, overlay, sky) after the clear, with the
    // fixed-function pipeline or with shaders.
    void DrawFixedScene();
    void DrawShaderScene();
    // Whether this frame's scene is drawn with shaders: renderer and the
    // context, the shader objects made on first use (SceneFrame.cpp).
    bool ShaderSceneThisFrame();
    // The terrain's prepared geometry to draw, made first when stale, as
    // DrawTerrain replays it: the quadtree fans, or the strips (falling
    // back to the fans when there is no memory for them). Counts as drawn.
    PreparedGeometry& PrepareTerrainMesh();
    void RefreshQuadMesh(); // the quadtree fans prepared when stale
    // The chunks terrain.lod 1 draws from this view, built first when missing;
    // false while the tree is still being built (the quadtree stands in).
    bool SelectLodChunks(const float modelview[16], const float projection[16], int viewportWidth);
    // The scene's and the console's GL objects: deleted with the context
    // current before it is destroyed (ReleaseGL), or forgotten once it is
    // gone (ContextLost). The next frame makes them again.
    void ReleaseGL();
    void ContextLost();
    // The terrain's buffers, lists and chunks: deleted, or forgotten unseen.
    void ReleaseTerrainGL(bool contextGone);
    // The terrain and the normals overlay, replayed from their prepared lists
    // (recorded first when the terrain changed), or drawn call by call.
    void DrawTerrain();
    // The quadtree fans from their prepared buffer (prepared first when stale).
    void ReplayQuadMesh();
    void DrawNormalsOverlay();
    // The chunks the view asks for at terrain.pixelError (built first when
    // missing, within the frame's budget), their counts in lod.
    void DrawLodTerrain();
    // Triangles drawn by the last frame in the mode it was drawn in.
    int TrianglesLastFrame() const;
    // The hud.fps line at the top-right, from the frame clock, and the
    // hud.position line under it.
    void DrawHud();
    // Prepares the terrain's colours for terrain.colors and the palette when
    // the terrain, the mode or the palette changed since they were last made:
    // the one rule for their being current. Every user of the colours (the
    // frame, the export) calls it first.
    void RefreshColors();
    // The sky gradient behind the terrain (sky 1), around the camera.
    void DrawSky();
    // Fog for the terrain's drawing when fog is on; EndFog turns it off again.
    void BeginFog();
    void EndFog();
    // The drape's texture for the terrain's drawing under terrain.colors 3
    // (false: nothing to drape, nothing set); EndDrape turns it off again.
    bool BeginDrape();
    void EndDrape();
    // The drape's uncovered texels from the terrain's tint, prepared for
    // terrain.colors 3 (RefreshColors calls it after preparing them).
    void RefillDrape();
    // After ReleaseGL or ContextLost: the drape made again from its file in
    // the current context, or dropped with an Error line.
    void RestoreDrape();
    // What camera.where says, for the console and hud.position; allocates nothing.
    void FormatWhere(char* out, size_t size) const;
    // The terrain's height under the camera (GroundHeight); false where no data is below.
    bool GroundUnderCamera(float& height) const;
    // The whole data in view from the south, looking down about 30 degrees,
    // above every height.
    void FitCamera();
    // Saves the frame drawn so far (before the swap) under every name in
    // screenshotNames and empties it.
    void SaveScreenshots();
    // Camera x = 0, z = 0, 10 units above the ground there.
    void PlaceCameraAboveCentre();
};

// The allocator settings the viewer runs with, set once before anything is
// allocated: the renderer's per-frame memory stays in the process instead of
// going back to the kernel every frame (Allocator.cpp).
void KeepFrameMemory();
// Hands the heap's free pages back to the system (after a large release).
void GiveBackFreedMemory();

// The application the commands act on: the first one constructed.
extern Application* CurrentApplication;

// Application commands (AppCommands.cpp).
void RegisterAppCommands();
bool PolyCountCommand(std::vector<std::string>* args);
bool GenerateCommand(std::vector<std::string>* args);
bool CameraPosCommand(std::vector<std::string>* args);
// terrain.lod, terrain.pixelError, camera.setPos, hud.fps, in that order.
void RegisterViewNames(Application& app);
bool CameraSetPosCommand(std::vector<std::string>* args);
// Whether CurrentConsole is set; tells the developer on stderr when not.
bool ConsoleReady();

// The movement commands (+forward, -forward, +back, -back, +moveleft,
// -moveleft, +moveright, -moveright, speed.up, speed.down) and the viewer's
// default key bindings (Input.cpp).
void RegisterInputCommands(DropConsole& console);

// Terrain and screenshot files (TerrainFiles.cpp).
void RegisterTerrainFileCommands();
bool TerrainInfoCommand(std::vector<std::string>* args);
bool TerrainExportCommand(std::vector<std::string>* args);
bool ScreenshotCommand(std::vector<std::string>* args);
// "terrain.size", "terrain.verticalScale", "terrain.import", after every other name.
void RegisterTerrainImportNames();
// An imported terrain's heights from `from` to `to` times their metres (both
// > 0), with its normals and marks made again as an import makes them; false
// (and the terrain unchanged) when a height would not be a finite number.
bool RescaleHeights(Terrain& terrain, float from, float to);
bool TerrainImportCommand(std::vector<std::string>* args);
// "a.tif, b.tif, c.tif and 2 more": the first three names and how many more.
std::string SourcesText(const std::vector<std::string>& sources);
// What follows a successful import: the drape kept when it still covers the
// terrain, or dropped (Drape.cpp).
void AfterImport(Application& app);
// Whether name ends with extension, in any case.
bool HasExtension(const std::string& name, const char* extension);
// Replaces path with contents through a temporary file beside it, so an
// existing file is only ever replaced by a complete one and a failure leaves
// nothing behind. On failure `reason` says why, for the user.
bool SaveWholeFile(const std::string& path, const std::string& contents, std::string& reason);
// terrain.export FILE.obj: the mesh one frame draws, written as it is made,
// textured when texture is given; summary says what was written.
bool ExportObj(const Application& app, const std::string& name, const struct ObjTexture* texture,
               std::string& summary, std::string& reason);

// The terrain's height under terrain point (x, z) in units (the camera's x and
// z plus kTerrainDrawOffset), bilinear between the four samples around it;
// false outside the data (Where.cpp).
bool GroundHeight(const Terrain& terrain, float x, float z, float& height);

// terrain.colors, terrain.palette, sky, fog, camera.where, hud.position,
// camera.fit, in that order, after every other name (Look.cpp).
void RegisterLookNames(Application& app);
// "renderer", after every other name, kept in the settings file (SceneFrame.cpp).
void RegisterRendererName(Application& app);
bool TerrainPaletteCommand(std::vector<std::string>* args);
bool CameraWhereCommand(std::vector<std::string>* args);
bool CameraFitCommand(std::vector<std::string>* args);
// terrain.drape, after every other name (Drape.cpp).
void RegisterDrapeNames(Application& app);
bool TerrainDrapeCommand(std::vector<std::string>* args);
// terrain.export FILE.obj under terrain.colors 3: FILE.obj with texture
// coordinates, FILE.mtl and FILE.png (the draped texture) beside it.
bool ExportDrapedObj(Application& app, const std::string& name);

// hud.fps (Hud.cpp). Adds a frame ending at `now` (seconds).
void TickFrameClock(FrameClock& clock, double now);
// "60 fps  16.4 ms  51234 tris" from the frame time shown and the triangles.
void FormatHudFps(char* out, size_t size, double frameMs, int triangles);
