// RenderFrame: view from the camera, terrain (quadtree fans or full-grid
// strips), the optional normals overlay, the OpenGL error check, the console
// on top, and the buffer swap. Allocates nothing and looks nothing up.
//
// The terrain's calls are recorded into display lists once per change of the
// terrain and replayed: under a software renderer the immediate calls cost
// more than drawing the triangles they describe.
#include "app/Application.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>

static void SendSample(const TerrainVertex& v, int column, int row)
{
    const Vec3& n = v.normal;
    glNormal3f(n.x, n.y, n.z);
    glColor3f(n.x * n.x, n.y * n.y, n.z * n.z);
    glVertex3f((float)column, v.height, (float)row);
}

// One strip per row pair; counts 2 per column, as the polyCount command reports.
static int DrawStrips(const Terrain& terrain)
{
    int count = 0;
    for (int r = 0; r < terrain.size - 1; r++) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < terrain.size; c++) {
            SendSample(terrain.At(r, c), c, r);
            SendSample(terrain.At(r + 1, c), c, r + 1);
            count += 2;
        }
        glEnd();
    }
    return count;
}

// Black, unlit lines along every normal. Lighting stays off until the next
// UpdateMovement applies the "lighting" variable again.
static void DrawNormals(const Terrain& terrain)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < terrain.size; r++) {
        for (int c = 0; c < terrain.size; c++) {
            const TerrainVertex& v = terrain.At(r, c);
            glBegin(GL_LINES);
            glVertex3f((float)c, v.height, (float)r);
            glVertex3f(c + 2.5f * v.normal.x, v.height + 2.5f * v.normal.y, r + 2.5f * v.normal.z);
            glEnd();
        }
    }
}

// The one rule for prepared geometry: out of date when never compiled or when
// the terrain changed after it was.
static bool IsStale(const PreparedGeometry& geometry, const Terrain& terrain)
{
    return geometry.list == 0 || geometry.revision != terrain.revision;
}

static void BeginRecording(PreparedGeometry& geometry, const Terrain& terrain)
{
    if (geometry.list == 0)
        geometry.list = glGenLists(1);
    geometry.revision = terrain.revision;
    glNewList(geometry.list, GL_COMPILE);
}

// The quadtree counters move when the fans are drawn, not when they are
// recorded: the recording keeps what one drawing adds and puts them back.
static void RecordQuadMesh(PreparedGeometry& mesh, Terrain& terrain)
{
    const long long vertices = terrain.quadVertexCount;
    const int polys = terrain.quadPolyCount, lastFan = terrain.lastFanVertexCount;
    const bool taken = terrain.countsTaken;
    terrain.countsTaken = false;
    terrain.quadPolyCount = 0;
    terrain.lastFanVertexCount = terrain.quadVertexCount;
    BeginRecording(mesh, terrain);
    terrain.DrawQuad(0, 0, terrain.size - 1);
    glEndList();
    mesh.vertices = (int)(terrain.quadVertexCount - vertices);
    mesh.triangles = terrain.quadPolyCount;
    terrain.quadVertexCount = vertices;
    terrain.quadPolyCount = polys;
    terrain.lastFanVertexCount = lastFan;
    terrain.countsTaken = taken;
}

// What DrawQuad does to the counters, for a replay of its recording.
static void CountQuadMesh(const PreparedGeometry& mesh, Terrain& terrain)
{
    if (!terrain.countsTaken)
        terrain.quadPolyCount += mesh.triangles;
    terrain.quadVertexCount += mesh.vertices;
    terrain.lastFanVertexCount = terrain.quadVertexCount;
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
    if (drawQuad) {
        if (IsStale(quadMesh, terrain))
            RecordQuadMesh(quadMesh, terrain);
        glCallList(quadMesh.list);
        CountQuadMesh(quadMesh, terrain);
    } else {
        if (IsStale(stripMesh, terrain)) {
            BeginRecording(stripMesh, terrain);
            stripMesh.triangles = DrawStrips(terrain);
            glEndList();
            stripMesh.vertices = stripMesh.triangles; // a vertex per counted triangle
        }
        glCallList(stripMesh.list);
        polyCount = stripMesh.triangles;
    }
}

void Application::DrawNormalsOverlay()
{
    if (!replayPrepared) {
        DrawNormals(terrain);
        return;
    }
    if (IsStale(normalsMesh, terrain)) {
        BeginRecording(normalsMesh, terrain);
        DrawNormals(terrain);
        glEndList();
        normalsMesh.vertices = 2 * terrain.size * terrain.size;
    }
    glCallList(normalsMesh.list);
}

void Application::RenderFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);

    const Vec3 view = camera.Direction(0.0f, 0.0f);
    const Vec3 up = camera.Direction(0.0f, 90.0f);
    gluLookAt(camera.x, camera.y, camera.z,
              camera.x + view.x, camera.y + view.y, camera.z + view.z,
              up.x, 1.0, up.z);
    glTranslatef((float)(-terrain.size * 0.5), 0.0f, (float)(-terrain.size * 0.5));

    polyCount = 0;
    DrawTerrain();
    if (drawQuad)
        terrain.countsTaken = true;
    if (drawNormals)
        DrawNormalsOverlay();

    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        printf("OpenGL Error: %s\n", (const char*)gluErrorString(err));
        running = false;
    }

    console.RenderConsole();
    SDL_GL_SwapBuffers();
}
