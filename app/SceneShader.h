// The scene drawn without the fixed-function pipeline: the terrain (quadtree
// fans, strips or level-of-detail chunks), its wireframe, the normals overlay
// and the sky through one GLSL program, a vertex array object and buffers,
// using only what OpenGL ES 3.0 and WebGL 2 accept (desktop contexts, core
// or compatibility, also draw with glMultiDraw*). The vertex buffers are the ones the fixed-function drawing
// replays (MeshVertex, prepared once per change of the terrain); only index
// lists are derived from them here. The picture is the fixed pipeline's:
// light 0 as the viewer sets it up, with colour material, per vertex; linear
// fog in eye depth.
//
//   LookAtMatrix, PerspectiveMatrix, TranslateMatrix   the view as GLU makes it
//   SceneGLSLVersion                  the shaders' first line for the context
//   CreateSceneShader, DestroySceneShader, ForgetSceneShader
//   BeginSceneShader, EndSceneShader  the state the drawing uses, set and cleared
//   DrawSceneFans, DrawSceneStrips, DrawSceneChunks, DrawSceneNormals, DrawSceneSky
//
// Needs no window system: the viewer and the context tests draw with it.
#pragma once

#include "terrain/Terrain.h"

#include <cstdint>
#include <vector>

// Column-major 4 x 4 matrices, as glGetFloatv returns them.
// gluLookAt's matrix.
void LookAtMatrix(const float eye[3], const float centre[3], const float up[3], float out[16]);
// gluPerspective's matrix (field of view in degrees).
void PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar, float out[16]);
// m times a translation by (x, y, z), as glTranslatef applies it.
void TranslateMatrix(float m[16], float x, float y, float z);

// What every element of a frame is drawn with.
struct SceneView {
    float modelview[16];  // terrain coordinates to eye coordinates
    float projection[16];
    bool lighting;        // light 0 with colour material; off: the vertex colours
    bool wireframe;       // the terrain's triangles as their outlines
    float fogStart, fogEnd; // linear in eye depth; fogEnd 0: no fog
    float fogColour[3];
    // An image over the terrain (terrain.colors 3), 0: none. Its texture
    // coordinates from the vertex's position, object-linear as glTexGen
    // makes them: s = drapeS . (x, y, z, 1), t = drapeT . (x, y, z, 1); it
    // modulates the lit vertex colour.
    unsigned int drapeTexture = 0;
    float drapeS[4] = {0, 0, 0, 0}, drapeT[4] = {0, 0, 0, 0};
};

// A buffer of MeshVertex drawn as `primitives` fans or strips: primitive i
// is count[i] vertices from vertex first[i]. `revision` changes whenever the
// buffer's contents do, so the indices derived from them are made again.
struct SceneMesh {
    unsigned int buffer;
    const int* first;
    const int* count;
    int primitives;
    unsigned int revision;
};

// Level-of-detail chunks: chunk i is kChunkVertices vertices of the buffer
// from vertex firstVertex[i], drawn with the strip every chunk shares
// (ChunkIndices), or where a survey's outline passes with a strip of its own:
// stripLength[i] indices from strip[i] (ChunkIndicesInData). `revision`
// changes whenever any of those strips does.
struct SceneChunks {
    unsigned int vertexBuffer;
    const int* firstVertex;
    int chunks;
    unsigned int sharedStrip; // index buffer starting with the shared 16-bit strip
    const unsigned short* const* strip = nullptr; // null: the shared strip
    const int* stripLength = nullptr;
    unsigned int revision = 0;
};

// An index buffer derived from a mesh, current while its buffer and
// revision match.
struct SceneIndices {
    unsigned int buffer = 0;
    int count = 0;
    int capacity = 0; // bytes stored, for lists refilled every frame
    unsigned int meshBuffer = 0, revision = 0;
    bool made = false;
};

struct SceneProgram {
    unsigned int program = 0;
    int modelviewProjection = -1, light = -1, ambient = -1, eyeZ = -1, fogRange = -1, fogColour = -1;
    int drapeS = -1, drapeT = -1;
};

struct SceneShader {
    SceneProgram programs[4];   // without fog, with fog; the same with a drape
    unsigned int vertexArray = 0;
    unsigned int skyBuffer = 0;
    unsigned int normalsBuffer = 0;
    int normalsVertices = 0;
    unsigned int normalsRevision = 0;
    bool normalsMade = false;
    SceneIndices fans, fanLines, stripLines, chunks, chunkLines;
    std::vector<uint32_t> chunkStrip, chunkLineStrip; // one chunk's, from vertex 0
    std::vector<uint32_t> frameIndices;               // the chunks' lists, refilled
    std::vector<int> drawnChunks;                     // the chunks those lists were made for
    bool drawnOwnStrips = false;                      // with strips of their own
    unsigned int drawnStripRevision = 0;              // of that revision
    int chunkForm = 0;                                // and how: 0 joined, 1 apart, 2 lines
    bool created = false;
    bool es = false;      // OpenGL ES or WebGL: no polygon mode, restart always on
    bool restart = false; // primitive restart: the fans in one call with few indices
    bool multiDraw = false; // glMultiDraw*: desktop contexts; cleared, the ES way is taken
    bool fences = false;    // glFenceSync: the strips go in steps (StripSteps.h); OpenGL 3.2
    std::vector<int> chunkCounts;              // per chunk drawn: its strip's length
    std::vector<const void*> chunkOffsets;     // and where it starts in the list
    bool baseVertex = false;         // glMultiDrawElementsBaseVertex: desktop 3.2 on
    std::vector<int> sharedCounts;              // with it, the shared strip's length per chunk
    std::vector<const void*> sharedOffsets;     // all zero
    int glVersion = 0;    // major * 10 + minor
    // The frame being drawn (BeginSceneShader).
    SceneView view;
    const SceneProgram* current = nullptr;
    bool currentLighting = false;
};

// "#version 300 es" for ES, "#version 330 core" from desktop 3.3,
// "#version 150" for 3.2, "#version 130" below.
const char* SceneGLSLVersion();

// Makes the programs, the vertex array and the sky's buffer in the current
// context; false (nothing left behind, the reason on stderr) before OpenGL
// 3.0 / ES 3.0 or when the shaders do not build.
bool CreateSceneShader(SceneShader& shader);
// Deletes every object made here (its context current).
void DestroySceneShader(SceneShader& shader);
// Drops them unseen: their context is gone.
void ForgetSceneShader(SceneShader& shader);

// The program, the vertex array, depth test on, filled polygons where the
// context has polygon modes; EndSceneShader unbinds them all again, so
// fixed-function drawing (the console's) can follow.
void BeginSceneShader(SceneShader& shader, const SceneView& view);
void EndSceneShader(SceneShader& shader);

void DrawSceneFans(SceneShader& shader, const SceneMesh& fans);
void DrawSceneStrips(SceneShader& shader, const SceneMesh& strips);
void DrawSceneChunks(SceneShader& shader, const SceneChunks& chunks);
// Black unlit lines 2.5 units along the normal of every sample holding data.
void DrawSceneNormals(SceneShader& shader, const Terrain& terrain);
// The dome (SkyDome.h) around `at` in terrain coordinates, at the far end of
// the depth range: only pixels nothing else drew are filled. Without fog.
void DrawSceneSky(SceneShader& shader, const float at[3]);
