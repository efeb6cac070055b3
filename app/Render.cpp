// RenderFrame: colours brought up to date, view from the camera, terrain
// (quadtree fans, full-grid strips, or the chunks of terrain.lod 1 in
// LodRender.cpp) under the fog, the optional normals overlay, the sky, the OpenGL
// error check, hud.fps and hud.position, the console on top,
// screenshots asked for, and the buffer swap. Allocates nothing and
// looks nothing up (unless a screenshot is saved or a buffer is refused).
//
// The terrain is prepared once per change of the terrain and replayed: under
// a software renderer the immediate calls cost more than drawing the
// triangles they describe. Fans and strips go to vertex buffers and are drawn
// as the same fans and strips, with the values the immediate calls send. (A
// display list would store them as separate triangles, whose outlines differ
// in wireframe, and takes several times longer to record.) The overlay's
// lines are recorded into a display list.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"
#include "app/StripSteps.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <vector>

static void SendSample(const Terrain& terrain, int column, int row)
{
    const MeshVertex v = terrain.MeshVertexAt(column, row);
    glNormal3f(v.nx, v.ny, v.nz);
    glColor3f(v.r, v.g, v.b);
    glVertex3f(v.x, v.y, v.z);
}

// The strip of rows r and r + 1 as run(first, last) over its columns: the
// whole row, or where an irregular survey's outline passes, each run of
// cells with every corner in the data.
template <typename RunFn>
static void StripRuns(const Terrain& terrain, int r, RunFn run)
{
    const int n = terrain.size;
    if (terrain.outside.empty()) {
        run(0, n - 1);
        return;
    }
    for (int c = 0; c < n - 1; c++) {
        if (!terrain.CellInData(c, r))
            continue;
        int last = c + 1;
        while (last < n - 1 && terrain.CellInData(last, r))
            last++;
        run(c, last);
        c = last - 1;
    }
}

// One strip per row pair; counts 2 per column, as the polyCount command reports.
static int DrawStrips(const Terrain& terrain)
{
    int count = 0;
    for (int r = 0; r < terrain.size - 1; r++)
        StripRuns(terrain, r, [&](int first, int last) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int c = first; c <= last; c++) {
                SendSample(terrain, c, r);
                SendSample(terrain, c, r + 1);
                count += 2;
            }
            glEnd();
        });
    return count;
}

// Black, unlit lines along the normal of every sample that holds data.
// Lighting stays off until the next UpdateMovement applies the "lighting"
// variable again.
static void DrawNormals(const Terrain& terrain)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < terrain.dataRows; r++) {
        for (int c = 0; c < terrain.dataColumns; c++) {
            if (terrain.OutsideData(c, r))
                continue;
            const TerrainVertex& v = terrain.At(r, c);
            const float x = c * terrain.spacing, z = r * terrain.spacing;
            glBegin(GL_LINES);
            glVertex3f(x, v.height, z);
            glVertex3f(x + 2.5f * v.normal.x, v.height + 2.5f * v.normal.y, z + 2.5f * v.normal.z);
            glEnd();
        }
    }
}

// The one rule for prepared geometry: out of date when never prepared or
// when the terrain changed after it was.
static bool IsStale(const PreparedGeometry& geometry, const Terrain& terrain)
{
    return !geometry.prepared || geometry.revision != terrain.revision;
}

static void Prepared(PreparedGeometry& geometry, const Terrain& terrain)
{
    geometry.prepared = true;
    geometry.revision = terrain.revision;
}

// False when the driver could not store them: its GL_OUT_OF_MEMORY is taken
// here, so that the frame's error check does not end the viewer for it. The
// stored size is asked with OpenGL 1.5's query, whose int cannot tell a
// buffer over 2 GB from a failed one: such a buffer is not tried (the strips
// at 4097 are 1.2 GB, the quadtree's fans less).
static bool Upload(PreparedGeometry& geometry, const std::vector<MeshVertex>& vertices)
{
    const GLsizeiptr bytes = (GLsizeiptr)(vertices.size() * sizeof(MeshVertex));
    if (bytes > (GLsizeiptr)INT_MAX)
        return false;
    if (geometry.buffer == 0)
        glGenBuffers(1, &geometry.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, geometry.buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
    GLint stored = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &stored);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    geometry.vertices = (int)vertices.size();
    if ((GLsizeiptr)stored == bytes)
        return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
}

static void Release(PreparedGeometry& geometry)
{
    glDeleteBuffers(1, &geometry.buffer);
    geometry.buffer = 0;
    std::vector<GLint>().swap(geometry.first);
    std::vector<GLsizei>().swap(geometry.count);
    geometry.prepared = false;
    geometry.vertices = 0;
}

// The values DrawStrips sends, vertex by vertex, in its order. False, with
// nothing kept, when there is no memory for them: they are built here and
// copied by the driver, each copy (N - 1) x N x 2 vertices (1.2 GB at 4097).
static bool PrepareStrips(PreparedGeometry& strips, const Terrain& terrain)
{
    const int n = terrain.size;
    const size_t count = (size_t)(n - 1) * n * 2;
    if (!MemoryAllows(2ull * count * sizeof(MeshVertex)))
        return false;
    std::vector<MeshVertex> vertices(count);
    MeshVertex* out = vertices.data();
    strips.first.clear();
    strips.count.clear();
    for (int r = 0; r < n - 1; r++)
        StripRuns(terrain, r, [&](int first, int last) {
            strips.first.push_back((GLint)(out - vertices.data()));
            strips.count.push_back(2 * (last - first + 1));
            for (int c = first; c <= last; c++) {
                *out++ = terrain.MeshVertexAt(c, r);
                *out++ = terrain.MeshVertexAt(c, r + 1);
            }
        });
    vertices.resize((size_t)(out - vertices.data())); // fewer where a survey's outline passes
    if (!Upload(strips, vertices)) {
        Release(strips);
        return false;
    }
    strips.triangles = strips.vertices; // counted as DrawStrips counts: 2 per column
    Prepared(strips, terrain);
    return true;
}

// The fans DrawQuad sends. The counters move when they are drawn (each
// replay), not here. False when the driver refused their buffer: the mesh is
// then prepared as empty, so that nothing is drawn and nothing tried again
// until the terrain changes (a try a frame would copy the fans every frame).
static bool PrepareQuadMesh(PreparedGeometry& mesh, const Terrain& terrain)
{
    FanRecording fans;
    terrain.RecordQuad(0, 0, terrain.size - 1, fans);
    const bool stored = Upload(mesh, fans.vertices);
    if (stored) {
        mesh.first.assign(fans.first.begin(), fans.first.end());
        mesh.count.assign(fans.count.begin(), fans.count.end());
        mesh.triangles = fans.triangles;
    } else {
        Release(mesh);
        mesh.triangles = 0;
    }
    Prepared(mesh, terrain);
    return stored;
}

// The strips go in steps where the context has fences (StripSteps.cpp).
static void ReplayBuffer(const PreparedGeometry& geometry, GLenum mode, bool inSteps = false)
{
    glBindBuffer(GL_ARRAY_BUFFER, geometry.buffer);
    const GLsizei stride = sizeof(MeshVertex);
    glNormalPointer(GL_FLOAT, stride, (const void*)offsetof(MeshVertex, nx));
    glColorPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, r));
    glVertexPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, x));
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (inSteps)
        DrawStripsInSteps(geometry.first.data(), geometry.count.data(), (GLsizei)geometry.first.size());
    else
        glMultiDrawArrays(mode, geometry.first.data(), geometry.count.data(),
                          (GLsizei)geometry.first.size());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Application::DrawTerrain()
{
    if (!replayPrepared) {
        if (drawQuad)
            terrain.DrawQuad(0, 0, terrain.size - 1);
        else
            polyCount = DrawStrips(terrain);
        return;
    }
    if (!drawQuad && IsStale(stripMesh, terrain) && !PrepareStrips(stripMesh, terrain)) {
        console.PrintError("Error: not enough memory to draw the %d x %d terrain as strips; "
                           "terrain.drawQuad stays 1.", terrain.size, terrain.size);
        drawQuad = true;
    }
    if (drawQuad) {
        // The strips' buffer (1.2 GB at 4097, and as much in the driver)
        // goes as soon as the quadtree is drawn again.
        if (stripMesh.buffer != 0) {
            Release(stripMesh);
            GiveBackFreedMemory();
        }
        ReplayQuadMesh();
        terrain.CountQuadFrame(quadMesh.vertices, quadMesh.triangles);
    } else {
        ReplayBuffer(stripMesh, GL_TRIANGLE_STRIP, gl.fences);
        polyCount = stripMesh.triangles;
    }
}

void Application::ReplayQuadMesh()
{
    RefreshQuadMesh();
    ReplayBuffer(quadMesh, GL_TRIANGLE_FAN);
}

void Application::DrawNormalsOverlay()
{
    if (!replayPrepared) {
        DrawNormals(terrain);
        return;
    }
    if (IsStale(normalsMesh, terrain)) {
        if (normalsMesh.list == 0)
            normalsMesh.list = glGenLists(1);
        glNewList(normalsMesh.list, GL_COMPILE);
        DrawNormals(terrain);
        glEndList();
        normalsMesh.vertices = 2 * terrain.dataRows * terrain.dataColumns;
        Prepared(normalsMesh, terrain);
    }
    glCallList(normalsMesh.list);
}

PreparedGeometry& Application::PrepareTerrainMesh()
{
    if (!drawQuad && IsStale(stripMesh, terrain) && !PrepareStrips(stripMesh, terrain)) {
        console.PrintError("Error: not enough memory to draw the %d x %d terrain as strips; "
                           "terrain.drawQuad stays 1.", terrain.size, terrain.size);
        drawQuad = true;
    }
    if (!drawQuad) {
        polyCount = stripMesh.triangles;
        return stripMesh;
    }
    if (stripMesh.buffer != 0) {
        Release(stripMesh);
        GiveBackFreedMemory();
    }
    RefreshQuadMesh();
    terrain.CountQuadFrame(quadMesh.vertices, quadMesh.triangles);
    return quadMesh;
}

void Application::RefreshQuadMesh()
{
    if (IsStale(quadMesh, terrain) && !PrepareQuadMesh(quadMesh, terrain))
        console.PrintError("Error: the driver could not store the %d x %d terrain's mesh; "
                           "nothing is drawn until the terrain changes.", terrain.size, terrain.size);
}

void Application::ReleaseTerrainGL(bool contextGone)
{
    for (PreparedGeometry* geometry : {&quadMesh, &stripMesh, &normalsMesh}) {
        if (contextGone) {
            *geometry = PreparedGeometry{}; // prepared again by the next frame that draws it
            continue;
        }
        if (geometry->list != 0)
            glDeleteLists(geometry->list, 1);
        geometry->list = 0;
        Release(*geometry);
    }
    if (!contextGone) {
        glDeleteBuffers(1, &lod.vertexBuffer);
        glDeleteBuffers(1, &lod.indexBuffer);
    }
    lod.vertexBuffer = lod.indexBuffer = 0;
    lod.bufferSlots = 0;
    lod.prepared = false; // its tree is built again, its chunks uploaded again
}

void Application::DrawFixedScene()
{
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);

    const Vec3 view = camera.Direction(0.0f, 0.0f);
    const Vec3 up = camera.Direction(0.0f, 90.0f);
    gluLookAt(camera.x, camera.y, camera.z,
              camera.x + view.x, camera.y + view.y, camera.z + view.z,
              up.x, 1.0, up.z);
    glTranslatef(-kTerrainDrawOffset, 0.0f, -kTerrainDrawOffset);

    BeginFog();
    const bool draped = BeginDrape();
    if (lodMode && *lodMode) {
        DrawLodTerrain();
    } else {
        DrawTerrain();
        if (drawQuad)
            terrain.countsTaken = true;
    }
    if (draped)
        EndDrape();
    if (drawNormals)
        DrawNormalsOverlay();
    EndFog();
    if (sky && *sky)
        DrawSky(); // after the terrain: only the pixels it left are filled
}

void Application::RenderFrame()
{
    if (drape.lost)
        RestoreDrape(); // once after a context's loss: the file is read again
    RefreshColors();
    const bool skyOn = sky && *sky;
    if (skyOn)
        glClearColor(kSkyHorizon[0], kSkyHorizon[1], kSkyHorizon[2], 1.0f);
    else
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    polyCount = 0;
    shaderSceneDrawn = ShaderSceneThisFrame();
    if (shaderSceneDrawn)
        DrawShaderScene();
    else
        DrawFixedScene();

    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        printf("OpenGL Error: %s\n", (const char*)gluErrorString(err));
        running = false;
    }

    TickFrameClock(frameClock, std::chrono::duration<double>(
                                   std::chrono::steady_clock::now().time_since_epoch()).count());
    if ((hudFps && *hudFps) || (hudPosition && *hudPosition))
        DrawHud();
    console.RenderConsole();
    if (!screenshotNames.empty())
        SaveScreenshots(); // the picture about to be shown, console included
    SDL_GL_SwapBuffers();
}
