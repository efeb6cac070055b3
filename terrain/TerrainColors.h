// The tint of terrain.colors: an elevation palette (a colour file's, or the
// built-in hypsometric tint) or white for grey relief under the light.
//
//   ComputeColors    prepares Terrain::tint for a mode over the terrain's heights
//   (TintColor, in VertexColor.h, gives one vertex's colour from the tint)
//   BuiltinPalette   the built-in tint, as percentages of the height range
//   DataHeightRange  the lowest and highest height of the samples the data covers
//                    (the terrain's kept range when it holds for its heights)
#pragma once

#include "terrain/Palette.h"
#include "terrain/Terrain.h"

struct DataHeights {
    float low, high; // units
};
DataHeights DataHeightRange(const Terrain& terrain);

// The built-in tint over the data's height range: low greens, tan and
// brown, grey rock, white over the top tenth.
const Palette& BuiltinPalette();

// Elevation: the palette's colour of each sample's data height (the palette
// null: the built-in one, which also draws slopes steeper than about 40
// degrees, measured in the data's true proportions, as rock, and heights at
// or below 0 m of georeferenced data as water). Relief: every sample white.
// Normals: colours from the normals, as VertexColor. Percentages are of the
// height range of the samples the data covers. Costs a pass over the
// heights only when their range is not already known (generation keeps it);
// marks the terrain changed.
void ComputeColors(Terrain& terrain, ColorMode mode, const Palette* palette);
