// The adaptive mesh's fans, in drawing order: the one walk behind drawing,
// recording, export and the benchmark, so all see the same triangles.
//
//   WalkQuadFans   the fans of block (x, z, s), vertex by vertex, to a sink
//                  (cut where a survey's outline passes: InsideFans)
//   FanTriangles   a sink that hands on each fan as the triangles OpenGL
//                  makes of it
//
// A sink receives BeginFan(), Vertex(column, row) for each fan vertex (the
// centre first), and EndFan(). Quadrants go bottom-right, bottom-left,
// top-left, top-right (Q1 .. Q4). A quadrant is opened by the midpoint before
// its corner and closed by the one after it, which is the next quadrant's
// opening midpoint.
#pragma once

#include "terrain/Terrain.h"

struct FanCorner {
    int column, row;
};

// The most vertices a fan of the walk has: the centre, an opening midpoint
// and a corner for each of the four quadrants, and the closing vertex.
const int kMaxFanVertices = 10;

// Split quadrants first (recursively), then fans around the centre for the
// rest of block (x, z, s). A block wholly past the data of an import that is
// not square has nothing to draw: its vertices would all lie on the data's
// edge (MeshVertexAt), as walls of triangles standing on it.
template <typename Sink>
void WalkAllQuadFans(const Terrain& t, int x, int z, int s, Sink& sink)
{
    const int h = s / 2, q = h / 2;
    const int cx = x + h, cz = z + h, xr = x + s, zb = z + s;
    if (!t.At(cz, cx).active || x >= t.dataColumns - 1 || z >= t.dataRows - 1)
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
            WalkAllQuadFans(t, childX[i], childZ[i], h, sink);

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

// Hands on the fans of a terrain with samples outside its survey without
// the triangles (centre, v[i], v[i + 1]) that touch one: a fan is cut at
// its outside vertices into fans of the runs between them, and a fan whose
// centre is outside goes altogether.
template <typename Sink>
struct InsideFans {
    const Terrain& t;
    Sink& sink;
    FanCorner fan[kMaxFanVertices];
    int vertices;

    void BeginFan() { vertices = 0; }
    void Vertex(int column, int row) { fan[vertices++] = FanCorner{column, row}; }
    bool Outside(int i) const { return t.OutsideData(fan[i].column, fan[i].row); }
    void EndFan()
    {
        if (Outside(0))
            return;
        for (int i = 1; i < vertices;) {
            int end = i;
            while (end < vertices && !Outside(end))
                end++;
            if (end - i >= 2) {
                sink.BeginFan();
                sink.Vertex(fan[0].column, fan[0].row);
                for (int k = i; k < end; k++)
                    sink.Vertex(fan[k].column, fan[k].row);
                sink.EndFan();
            }
            i = end + 1;
        }
    }
};

// The fans of block (x, z, s) to the sink, vertex by vertex: those of every
// triangle in the data.
template <typename Sink>
void WalkQuadFans(const Terrain& t, int x, int z, int s, Sink& sink)
{
    if (t.outside.empty()) {
        WalkAllQuadFans(t, x, z, s, sink);
        return;
    }
    InsideFans<Sink> inside{t, sink, {}, 0};
    WalkAllQuadFans(t, x, z, s, inside);
}

// A fan of n vertices is n - 2 triangles: (centre, v[i], v[i + 1]).
inline int FanTriangleCount(int fanVertices) { return fanVertices - 2; }

// Turns each fan into its triangles (centre, v[i], v[i + 1]), in order and
// with the fan's winding, and calls triangle(a, b, c) for each. Holds one fan
// in a fixed array: walking allocates nothing.
template <typename TriangleFn>
struct FanTriangles {
    TriangleFn triangle;
    FanCorner fan[kMaxFanVertices];
    int vertices;

    explicit FanTriangles(TriangleFn fn) : triangle(fn), vertices(0) {}
    void BeginFan() { vertices = 0; }
    void Vertex(int column, int row) { fan[vertices++] = FanCorner{column, row}; }
    void EndFan()
    {
        for (int i = 1; i <= FanTriangleCount(vertices); i++)
            triangle(fan[0], fan[i], fan[i + 1]);
    }
};

// The triangles of block (x, z, s) as drawn, to triangle(a, b, c).
template <typename TriangleFn>
void WalkQuadTriangles(const Terrain& t, int x, int z, int s, TriangleFn triangle)
{
    FanTriangles<TriangleFn> sink(triangle);
    WalkQuadFans(t, x, z, s, sink);
}
