// Adaptive mesh drawing: the walk's fans (QuadWalk.h) sent to OpenGL or kept.
//
//   DrawQuad        one block's fans in immediate mode, then counted
//   RecordQuad      the same fans kept in a FanRecording, not counted
//   CountQuadFrame  what one drawing of the fans adds to the counters, for
//                   DrawQuad and for a replay of a recording alike
#include "terrain/QuadWalk.h"

#include <GL/gl.h>

namespace {

// Sends each fan as glBegin(GL_TRIANGLE_FAN) .. glEnd, a vertex as colour,
// normal, position.
struct ImmediateSink {
    const Terrain& terrain;
    long long vertices;
    int triangles, fanVertices;

    void BeginFan()
    {
        glBegin(GL_TRIANGLE_FAN);
        fanVertices = 0;
    }
    void Vertex(int column, int row)
    {
        const MeshVertex v = terrain.MeshVertexAt(column, row);
        glColor3f(v.r, v.g, v.b);
        glNormal3f(v.nx, v.ny, v.nz);
        glVertex3f(v.x, v.y, v.z);
        fanVertices++;
    }
    void EndFan()
    {
        glEnd();
        vertices += fanVertices;
        triangles += FanTriangleCount(fanVertices);
    }
};

// Appends each fan to the recording, vertex for vertex as ImmediateSink sends it.
struct RecordingSink {
    const Terrain& terrain;
    FanRecording& fans;

    void BeginFan() { fans.first.push_back((int)fans.vertices.size()); }
    void Vertex(int column, int row) { fans.vertices.push_back(terrain.MeshVertexAt(column, row)); }
    void EndFan()
    {
        const int count = (int)fans.vertices.size() - fans.first.back();
        fans.count.push_back(count);
        fans.triangles += FanTriangleCount(count);
    }
};

} // namespace

void Terrain::CountQuadFrame(long long vertices, int triangles)
{
    if (!countsTaken)
        quadPolyCount += triangles;
    quadVertexCount += vertices;
}

void Terrain::DrawQuad(int x, int z, int s)
{
    ImmediateSink sink{*this, 0, 0, 0};
    WalkQuadFans(*this, x, z, s, sink);
    CountQuadFrame(sink.vertices, sink.triangles);
}

void Terrain::RecordQuad(int x, int z, int s, FanRecording& fans) const
{
    fans.vertices.clear();
    fans.first.clear();
    fans.count.clear();
    fans.triangles = 0;
    RecordingSink sink{*this, fans};
    WalkQuadFans(*this, x, z, s, sink);
}
