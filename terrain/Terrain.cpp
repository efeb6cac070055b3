#include "terrain/Terrain.h"

Terrain::Terrain()
    : quadPolyCount(0), quadVertexCount(0), countsTaken(false),
      size(kGridSize), normalsValid(false), activatePeakFrames(0),
      seed(0), revision(0)
{
    for (TerrainVertex& v : grid)
        v = TerrainVertex{0.0f, {0.0f, 0.0f, 0.0f}, false};
}
