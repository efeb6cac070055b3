// The adaptive mesh's fans, in drawing order: the one walk behind DrawQuad
// (OpenGL) and the mesh export (no OpenGL), so both see the same triangles.
//
// A sink receives BeginFan(), Vertex(column, row) for each fan vertex (the
// centre first), and EndFan(). Quadrants go bottom-right, bottom-left,
// top-left, top-right (Q1 .. Q4). A quadrant is opened by the midpoint before
// its corner and closed by the one after it, which is the next quadrant's
// opening midpoint.
#pragma once

#include "terrain/Terrain.h"

// Split quadrants first (recursively), then fans around the centre for the
// rest of block (x, z, s).
template <typename Sink>
void WalkQuadFans(const Terrain& t, int x, int z, int s, Sink& sink)
{
    const int h = s / 2, q = h / 2;
    const int cx = x + h, cz = z + h, xr = x + s, zb = z + s;
    if (!t.At(cz, cx).active)
        return;

    // Per quadrant Q1 .. Q4: opening midpoint, corner, centre of the child.
    const int openCol[4] = {xr, cx, x, cx}, openRow[4] = {cz, zb, cz, z};
    const int cornerCol[4] = {xr, x, x, xr}, cornerRow[4] = {zb, zb, z, z};
    const int childX[4] = {cx, x, x, cx}, childZ[4] = {cz, cz, z, z};
    bool openActive[4], split[4];
    for (int i = 0; i < 4; i++) {
        openActive[i] = t.At(openRow[i], openCol[i]).active;
        split[i] = openActive[i] && h > 1 && t.At(childZ[i] + q, childX[i] + q).active;
    }
    for (int i = 0; i < 4; i++)
        if (split[i])
            WalkQuadFans(t, childX[i], childZ[i], h, sink);

    bool fanOpen = false;
    for (int i = 0; i < 4; i++) {
        if (split[i])
            continue;
        if (!fanOpen) {
            sink.BeginFan();
            sink.Vertex(cx, cz);
            fanOpen = true;
        }
        if (openActive[i])
            sink.Vertex(openCol[i], openRow[i]);
        sink.Vertex(cornerCol[i], cornerRow[i]);
        if (i == 3) {
            if (openActive[0])
                sink.Vertex(xr, cz);
            else
                sink.Vertex(xr, zb);
        } else if (split[i + 1]) {
            if (openActive[i + 1])
                sink.Vertex(openCol[i + 1], openRow[i + 1]);
        } else {
            continue; // the next quadrant continues this fan
        }
        sink.EndFan();
        fanOpen = false;
    }
}
