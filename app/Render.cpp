// RenderFrame: view from the camera, terrain (quadtree fans or full-grid
// strips), the optional normals overlay, the OpenGL error check, the console
// on top, and the buffer swap. Allocates nothing and looks nothing up.
#include "app/Application.h"
#include "terrain/VertexColor.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>

static void SendSample(const TerrainVertex& v, int column, int row)
{
    const Vec3& n = v.normal;
    const Vec3 color = VertexColor(n);
    glNormal3f(n.x, n.y, n.z);
    glColor3f(color.x, color.y, color.z);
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
    if (drawQuad) {
        terrain.DrawQuad(0, 0, terrain.size - 1);
        terrain.countsTaken = true;
    } else {
        polyCount = DrawStrips(terrain);
    }
    if (drawNormals)
        DrawNormals(terrain);

    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        printf("OpenGL Error: %s\n", (const char*)gluErrorString(err));
        running = false;
    }

    console.RenderConsole();
    SDL_GL_SwapBuffers();
}
