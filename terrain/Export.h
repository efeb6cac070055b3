// The terrain as files, built in memory (the caller writes them): the
// heightfield as 16-bit samples (PNG or raw) and the mesh one frame draws as
// Wavefront OBJ text (also written as it is made: 2 GB and more at 4097).
#pragma once

#include "terrain/Terrain.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct HeightRange {
    float min, max;
};
HeightRange HeightRangeOf(const Terrain& terrain);
// Whether every height and normal is a finite number: no export writes one
// that is not.
bool AllFinite(const Terrain& terrain);

// The PNG text chunk that carries the heights 0 and 65535 stand for, as
// "LOW HIGH", so that importing the PNG gives the heights back.
const char* const kHeightRangeKey = "HeightRange";

// Row by row (z = row), size x size samples: heights mapped linearly, the
// lowest to 0 and the highest to 65535, rounded; a flat field is all 0.
std::vector<uint16_t> HeightSamples16(const Terrain& terrain);
// The samples as a 16-bit greyscale PNG with the kHeightRangeKey chunk;
// false if encoding failed.
bool HeightmapPng(const Terrain& terrain, std::string& png);
// The samples little-endian, no header (the RAW format terrain editors import).
std::string HeightmapR16(const Terrain& terrain);

// The triangles one frame draws: the quadtree path's fans split into
// triangles (in drawing order), or the strip path's whole grid; for an
// import that is not square, ending at the data's edge as drawn (the
// triangles wholly beyond it, which draw nothing, are left out).
struct TerrainMesh {
    std::vector<int> samples;   // grid index (row * size + column) of each vertex, row by row
    std::vector<int> triangles; // three vertex numbers (into samples) per triangle, winding as drawn
};
TerrainMesh DrawnMesh(const Terrain& terrain, bool quadtree);
// Triangles per frame of a path, without building the mesh.
int DrawnTriangleCount(const Terrain& terrain, bool quadtree);
// A texture over the mesh: MeshObj and WriteMeshObj then write "mtllib"
// naming mtlFile and "usemtl drape", "v x height z" without colours, "vt s t"
// from the texture planes (s = sPlane . (x, y, z, 1), t likewise, t = 0 the
// image's top row, so written as 1 - t), "vn", and "f a/a/a b/b/b c/c/c".
struct ObjTexture {
    const float* sPlane;
    const float* tPlane;
    std::string mtlFile;
};
// "v x height z" (MeshVertexAt's position; with a tint followed by
// "r g b", 0 .. 1, the colour drawn), "vn" with the sample's normal, one per vertex, then
// "f a//a b//b c//c" per triangle (1-based).
std::string MeshObj(const Terrain& terrain, const TerrainMesh& mesh, const ObjTexture* texture = nullptr);
// The same text written into `file` as it is made, holding none of it;
// false when a write failed.
bool WriteMeshObj(const Terrain& terrain, const TerrainMesh& mesh, FILE* file,
                  const ObjTexture* texture = nullptr);
// The memory DrawnMesh takes for a path, in bytes.
unsigned long long DrawnMeshBytes(const Terrain& terrain, bool quadtree);
// The material file of a textured OBJ: material "drape", lit white, its
// colours from the image imageFile.
std::string DrapeMtl(const std::string& imageFile);
