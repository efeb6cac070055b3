// Terrain export, in memory.
//   HeightRangeOf, AllFinite, HeightSamples16
//                                    the heightfield as 16-bit samples
//   HeightmapPng, HeightmapR16       those samples as a PNG or a raw file
//   DrawnMesh, DrawnTriangleCount    the triangles of one frame of either path
//   MeshObj, WriteMeshObj            a mesh as OBJ text, in memory or into a file
#include "terrain/Export.h"

#include "terrain/Png.h"
#include "terrain/QuadWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

HeightRange HeightRangeOf(const Terrain& terrain)
{
    HeightRange range = {terrain.At(0, 0).height, terrain.At(0, 0).height};
    for (int r = 0; r < terrain.size; r++)
        for (int c = 0; c < terrain.size; c++) {
            const float h = terrain.At(r, c).height;
            range.min = h < range.min ? h : range.min;
            range.max = h > range.max ? h : range.max;
        }
    return range;
}

bool AllFinite(const Terrain& terrain)
{
    for (const TerrainVertex& v : terrain.grid)
        if (!std::isfinite(v.height) || !std::isfinite(v.normal.x) || !std::isfinite(v.normal.y) ||
            !std::isfinite(v.normal.z))
            return false;
    return true;
}

std::vector<uint16_t> HeightSamples16(const Terrain& terrain)
{
    const HeightRange range = HeightRangeOf(terrain);
    const double span = (double)range.max - range.min;
    const double scale = span > 0.0 ? 65535.0 / span : 0.0;
    std::vector<uint16_t> samples;
    samples.reserve((size_t)terrain.size * terrain.size);
    for (int r = 0; r < terrain.size; r++)
        for (int c = 0; c < terrain.size; c++)
            samples.push_back((uint16_t)(((double)terrain.At(r, c).height - range.min) * scale + 0.5));
    return samples;
}

bool HeightmapPng(const Terrain& terrain, std::string& png)
{
    const std::vector<uint16_t> samples = HeightSamples16(terrain);
    const HeightRange range = HeightRangeOf(terrain);
    char text[64];
    snprintf(text, sizeof(text), "%.9g %.9g", range.min, range.max);
    return EncodePng(samples.data(), terrain.size, terrain.size, 1, 16, false, png, kHeightRangeKey, text);
}

std::string HeightmapR16(const Terrain& terrain)
{
    const std::vector<uint16_t> samples = HeightSamples16(terrain);
    std::string raw;
    raw.reserve(samples.size() * 2);
    for (uint16_t s : samples) {
        raw.push_back((char)(s & 0xff));
        raw.push_back((char)(s >> 8));
    }
    return raw;
}

namespace {

// One strip per row pair, vertices (r, c), (r + 1, c) for each column; every
// second triangle is turned so that all keep the strip's winding.
void StripTriangles(const Terrain& terrain, std::vector<int>& corners)
{
    const int n = terrain.size;
    for (int r = 0; r < n - 1; r++)
        for (int c = 0; c < n - 1; c++) {
            if (!terrain.CellInData(c, r))
                continue; // as the strips are drawn: a cell with a corner outside a survey is not
            const int top = r * n + c, bottom = top + n;
            corners.insert(corners.end(), {top, bottom, top + 1});
            corners.insert(corners.end(), {top + 1, bottom, bottom + 1});
        }
}

// The corners as drawn (MeshVertexAt): a sample beyond the data is its
// nearest sample on the data's edge. Triangles left without area (all of
// them wholly beyond) are dropped; a square terrain loses none.
void KeepWithinData(const Terrain& terrain, std::vector<int>& corners)
{
    const int n = terrain.size;
    size_t kept = 0;
    for (size_t i = 0; i < corners.size(); i += 3) {
        int row[3], column[3];
        for (int k = 0; k < 3; k++) {
            row[k] = std::min(corners[i + k] / n, terrain.dataRows - 1);
            column[k] = std::min(corners[i + k] % n, terrain.dataColumns - 1);
        }
        const long long area = (long long)(column[1] - column[0]) * (row[2] - row[0]) -
                               (long long)(row[1] - row[0]) * (column[2] - column[0]);
        if (area == 0)
            continue;
        for (int k = 0; k < 3; k++)
            corners[kept++] = row[k] * n + column[k];
    }
    corners.resize(kept);
}

} // namespace

TerrainMesh DrawnMesh(const Terrain& terrain, bool quadtree)
{
    const int n = terrain.size;
    TerrainMesh mesh;
    if (quadtree) {
        // Grid indices until the samples are numbered below.
        std::vector<int>& corners = mesh.triangles;
        WalkQuadTriangles(terrain, 0, 0, n - 1, [&corners, n](FanCorner a, FanCorner b, FanCorner c) {
            corners.insert(corners.end(), {a.row * n + a.column, b.row * n + b.column,
                                           c.row * n + c.column});
        });
    } else {
        StripTriangles(terrain, mesh.triangles);
    }
    KeepWithinData(terrain, mesh.triangles);
    // Each sample used gets one vertex, numbered row by row.
    std::vector<int> number((size_t)n * n, -1);
    for (int index : mesh.triangles)
        number[index] = 0;
    for (int i = 0; i < n * n; i++)
        if (number[i] == 0) {
            number[i] = (int)mesh.samples.size();
            mesh.samples.push_back(i);
        }
    for (int& index : mesh.triangles)
        index = number[index];
    return mesh;
}

int DrawnTriangleCount(const Terrain& terrain, bool quadtree)
{
    const int n = terrain.size;
    if (!quadtree)
        return (n - 1) * (n - 1) * 2;
    int triangles = 0;
    WalkQuadTriangles(terrain, 0, 0, n - 1, [&triangles](FanCorner, FanCorner, FanCorner) { triangles++; });
    return triangles;
}

// At most: the corners in a vector grown by doubling, the numbering, and
// the samples grown the same way.
unsigned long long DrawnMeshBytes(const Terrain& terrain, bool quadtree)
{
    const unsigned long long samples = (unsigned long long)terrain.size * terrain.size;
    const unsigned long long corners = 3ull * (unsigned long long)DrawnTriangleCount(terrain, quadtree);
    return sizeof(int) * (2 * corners + 3 * samples);
}

// Nine significant digits read back as the same float; x and z (multiples
// of a power of two) print as integers where they are whole. Each line goes
// to put(text, length) in order; false from it ends the text there.
template <typename Put>
static bool EmitObj(const Terrain& terrain, const TerrainMesh& mesh, const ObjTexture* texture, Put put)
{
    char line[512];
    if (texture) {
        const int length = snprintf(line, sizeof(line), "mtllib %s\nusemtl drape\n", texture->mtlFile.c_str());
        if (length < 0 || length >= (int)sizeof(line) || !put(line, length))
            return false;
    }
    const bool coloured = terrain.tint.mode != ColorMode::Normals && !texture;
    for (int index : mesh.samples) {
        const MeshVertex v = terrain.MeshVertexAt(index % terrain.size, index / terrain.size);
        const int length = coloured ? snprintf(line, sizeof(line), "v %.9g %.9g %.9g %.4g %.4g %.4g\n", v.x, v.y,
                                               v.z, v.r, v.g, v.b)
                                    : snprintf(line, sizeof(line), "v %.9g %.9g %.9g\n", v.x, v.y, v.z);
        if (!put(line, length))
            return false;
    }
    if (texture) {
        const float* sp = texture->sPlane;
        const float* tp = texture->tPlane;
        for (int index : mesh.samples) {
            const MeshVertex v = terrain.MeshVertexAt(index % terrain.size, index / terrain.size);
            const double s = sp[0] * v.x + sp[1] * v.y + sp[2] * v.z + sp[3];
            const double t = tp[0] * v.x + tp[1] * v.y + tp[2] * v.z + tp[3];
            if (!put(line, snprintf(line, sizeof(line), "vt %.7g %.7g\n", s, 1.0 - t)))
                return false;
        }
    }
    for (int index : mesh.samples) {
        const Vec3& n = terrain.grid[index].normal;
        if (!put(line, snprintf(line, sizeof(line), "vn %.6g %.6g %.6g\n", n.x, n.y, n.z)))
            return false;
    }
    for (size_t i = 0; i < mesh.triangles.size(); i += 3) {
        const int a = mesh.triangles[i] + 1, b = mesh.triangles[i + 1] + 1, c = mesh.triangles[i + 2] + 1;
        const int length = texture ? snprintf(line, sizeof(line), "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b,
                                              b, c, c, c)
                                   : snprintf(line, sizeof(line), "f %d//%d %d//%d %d//%d\n", a, a, b, b, c, c);
        if (!put(line, length))
            return false;
    }
    return true;
}

std::string MeshObj(const Terrain& terrain, const TerrainMesh& mesh, const ObjTexture* texture)
{
    std::string obj;
    obj.reserve(mesh.samples.size() * 80 + mesh.triangles.size() * 12);
    EmitObj(terrain, mesh, texture, [&obj](const char* text, int length) {
        obj.append(text, (size_t)length);
        return true;
    });
    return obj;
}

bool WriteMeshObj(const Terrain& terrain, const TerrainMesh& mesh, FILE* file, const ObjTexture* texture)
{
    return EmitObj(terrain, mesh, texture, [file](const char* text, int length) {
        return fwrite(text, 1, (size_t)length, file) == (size_t)length;
    });
}

std::string DrapeMtl(const std::string& imageFile)
{
    return "newmtl drape\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd " + imageFile + "\n";
}
