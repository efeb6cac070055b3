// Helpers for the terrain tests: terrains on the heap (a Terrain is several
// megabytes), bitwise comparison of grids, and lists of marked samples.
#pragma once

#include "terrain/Terrain.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline std::unique_ptr<Terrain> NewTerrain() { return std::make_unique<Terrain>(); }

inline uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The first sample whose height (and, with normals, normal) differs in any
// bit, as "row r column c: ..."; empty when the grids agree.
inline std::string FirstDifference(const Terrain& a, const Terrain& b, bool normals)
{
    for (int r = 0; r < a.size; r++)
        for (int c = 0; c < a.size; c++) {
            const TerrainVertex& u = a.At(r, c);
            const TerrainVertex& v = b.At(r, c);
            bool same = Bits(u.height) == Bits(v.height);
            if (normals)
                same = same && Bits(u.normal.x) == Bits(v.normal.x) &&
                       Bits(u.normal.y) == Bits(v.normal.y) && Bits(u.normal.z) == Bits(v.normal.z);
            if (!same)
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": height " +
                       std::to_string(u.height) + " vs " + std::to_string(v.height);
        }
    return "";
}

// (row, column) of every active sample, row by row.
inline std::vector<std::pair<int, int>> ActiveSamples(const Terrain& t)
{
    std::vector<std::pair<int, int>> marked;
    for (int r = 0; r < t.size; r++)
        for (int c = 0; c < t.size; c++)
            if (t.At(r, c).active)
                marked.emplace_back(r, c);
    return marked;
}

inline void ClearMarks(Terrain& t)
{
    for (TerrainVertex& v : t.grid)
        v.active = false;
}

inline void SetAllHeights(Terrain& t, float height)
{
    for (TerrainVertex& v : t.grid)
        v.height = height;
    t.normalsValid = false;
}
