// Adaptive mesh drawing: triangle fans over the marked samples.
//
//   DrawQuad    one block's fans (QuadWalk.h) sent to OpenGL, counted
//   EmitVertex  one sample to OpenGL (colour = squared normal), counted
#include "terrain/QuadWalk.h"
#include "terrain/VertexColor.h"

#include <GL/gl.h>

void Terrain::EmitVertex(int column, int row)
{
    const TerrainVertex& v = At(row, column);
    const Vec3& n = v.normal;
    const Vec3 color = VertexColor(n);
    glColor3f(color.x, color.y, color.z);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f((float)column, v.height, (float)row);
    quadVertexCount++;
}

namespace {

struct GLFanSink {
    Terrain& terrain;
    void BeginFan() { glBegin(GL_TRIANGLE_FAN); }
    void Vertex(int column, int row) { terrain.EmitVertex(column, row); }
    void EndFan()
    {
        glEnd();
        Terrain& t = terrain;
        if (!t.countsTaken)
            t.quadPolyCount += (int)(t.quadVertexCount - t.lastFanVertexCount - 2);
        t.lastFanVertexCount = t.quadVertexCount;
    }
};

} // namespace

void Terrain::DrawQuad(int x, int z, int s)
{
    GLFanSink sink{*this};
    WalkQuadFans(*this, x, z, s, sink);
}
