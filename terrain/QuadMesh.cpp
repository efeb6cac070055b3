// Adaptive mesh drawing: triangle fans over the marked samples.
//
//   DrawQuad    one block's fans (the walk in QuadWalk.h), counted
//   BeginFan, EmitVertex, EndFan
//               a fan and its samples (colour = squared normal, counted) to
//               OpenGL, or kept in the recording
#include "terrain/QuadWalk.h"
#include "terrain/VertexColor.h"

#include <GL/gl.h>

void Terrain::BeginFan()
{
    if (recording)
        recording->first.push_back((int)recording->vertices.size());
    else
        glBegin(GL_TRIANGLE_FAN);
}

void Terrain::EmitVertex(int column, int row)
{
    const MeshVertex v = MeshVertexAt(column, row);
    if (recording) {
        recording->vertices.push_back(v);
    } else {
        glColor3f(v.r, v.g, v.b);
        glNormal3f(v.nx, v.ny, v.nz);
        glVertex3f(v.x, v.y, v.z);
    }
    quadVertexCount++;
}

void Terrain::EndFan()
{
    if (recording)
        recording->count.push_back((int)recording->vertices.size() - recording->first.back());
    else
        glEnd();
}

namespace {

struct DrawSink {
    Terrain& terrain;
    void BeginFan() { terrain.BeginFan(); }
    void Vertex(int column, int row) { terrain.EmitVertex(column, row); }
    void EndFan()
    {
        Terrain& t = terrain;
        t.EndFan();
        if (!t.countsTaken)
            t.quadPolyCount += (int)(t.quadVertexCount - t.lastFanVertexCount - 2);
        t.lastFanVertexCount = t.quadVertexCount;
    }
};

} // namespace

void Terrain::DrawQuad(int x, int z, int s)
{
    DrawSink sink{*this};
    WalkQuadFans(*this, x, z, s, sink);
}
