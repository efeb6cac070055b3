// Adaptive mesh drawing: triangle fans over the marked samples.
//
//   DrawQuad    one block: split quadrants first (recursively), then fans
//               around the centre for the rest
//   BeginFan, EmitVertex, EndFan
//               a fan and its samples (colour = squared normal, counted) to
//               OpenGL, or kept in the recording
//
// Quadrants go bottom-right, bottom-left, top-left, top-right (Q1 .. Q4). A
// quadrant is opened by the midpoint before its corner and closed by the one
// after it, which is the next quadrant's opening midpoint.
#include "terrain/Terrain.h"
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

void Terrain::DrawQuad(int x, int z, int s)
{
    const int h = s / 2, q = h / 2;
    const int cx = x + h, cz = z + h, xr = x + s, zb = z + s;
    if (!At(cz, cx).active)
        return;

    // Per quadrant Q1 .. Q4: opening midpoint, corner, centre of the child.
    const int openCol[4] = {xr, cx, x, cx}, openRow[4] = {cz, zb, cz, z};
    const int cornerCol[4] = {xr, x, x, xr}, cornerRow[4] = {zb, zb, z, z};
    const int childX[4] = {cx, x, x, cx}, childZ[4] = {cz, cz, z, z};
    bool openActive[4], split[4];
    for (int i = 0; i < 4; i++) {
        openActive[i] = At(openRow[i], openCol[i]).active;
        split[i] = openActive[i] && h > 1 && At(childZ[i] + q, childX[i] + q).active;
    }
    for (int i = 0; i < 4; i++)
        if (split[i])
            DrawQuad(childX[i], childZ[i], h);

    bool fanOpen = false;
    for (int i = 0; i < 4; i++) {
        if (split[i])
            continue;
        if (!fanOpen) {
            BeginFan();
            EmitVertex(cx, cz);
            fanOpen = true;
        }
        if (openActive[i])
            EmitVertex(openCol[i], openRow[i]);
        EmitVertex(cornerCol[i], cornerRow[i]);
        if (i == 3) {
            if (openActive[0])
                EmitVertex(xr, cz);
            else
                EmitVertex(xr, zb);
        } else if (split[i + 1]) {
            if (openActive[i + 1])
                EmitVertex(openCol[i + 1], openRow[i + 1]);
        } else {
            continue; // the next quadrant continues this fan
        }
        EndFan();
        fanOpen = false;
        if (!countsTaken)
            quadPolyCount += (int)(quadVertexCount - lastFanVertexCount - 2);
        lastFanVertexCount = quadVertexCount;
    }
}
