// The normals of one row of heights, shared by ComputeNormals and by
// generation (which computes them while the row is still in cache).
#pragma once

#include "terrain/Terrain.h"

// Writes out[c].height = row[c] and out[c].normal for c = 0 .. n - 1 of a
// row of n heights `spacing` units apart, given the row above (nullptr for
// the first row) and the row below (nullptr for the last). `active` marks
// are not touched.
void NormalRow(const float* above, const float* row, const float* below, int n, float spacing,
               TerrainVertex* out);
