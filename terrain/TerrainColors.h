// Colours prepared per vertex with the terrain, so that drawing them costs
// nothing a frame: an elevation palette (a colour file's, or the built-in
// hypsometric tint) or white for grey relief under the light.
//
//   ComputeColors    fills Terrain::colors for a mode, or empties it
//   BuiltinPalette   the built-in tint, as percentages of the height range
#pragma once

#include "terrain/Palette.h"
#include "terrain/Terrain.h"

enum class ColorMode { Normals = 0, Elevation = 1, Relief = 2 };

// The built-in tint over the data's height range: low greens, tan and
// brown, grey rock, white over the top tenth.
const Palette& BuiltinPalette();

// Elevation: the palette's colour of each sample's data height (the palette
// null: the built-in one, which also draws slopes steeper than about 40
// degrees, measured in the data's true proportions, as rock, and heights at
// or below 0 m of georeferenced data as water). Relief: every sample white.
// Normals: no prepared colours. Percentages are of the height range of the
// samples the data covers. Marks the terrain changed. False, with the
// colours emptied, when memory does not allow them.
bool ComputeColors(Terrain& terrain, ColorMode mode, const Palette* palette);
