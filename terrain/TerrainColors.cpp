// ComputeColors: the tint of terrain.colors. The ramp is
// sampled into a table over the data's height range once per change, so a
// vertex costs a table look-up rather than a search of the stops, and the
// colours are made as the geometry is prepared, never in a pass of their own.
#include "terrain/TerrainColors.h"

#include <algorithm>
#include <cmath>

namespace {

const int kRampEntries = 4096;

uint32_t Pack(const float rgb[3])
{
    const auto Byte = [](float v) { return (uint32_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    return Byte(rgb[0]) | Byte(rgb[1]) << 8 | Byte(rgb[2]) << 16;
}

// The samples inside an irregular survey's outline alone (an import has at
// least one).
DataHeights SurveyHeightRange(const Terrain& t)
{
    float lo = INFINITY, hi = -INFINITY;
    for (int r = 0; r < t.dataRows; r++)
        for (int c = 0; c < t.dataColumns; c++)
            if (!t.outside[(size_t)r * t.size + c]) {
                const float h = t.At(r, c).height;
                lo = h < lo ? h : lo;
                hi = h > hi ? h : hi;
            }
    return lo <= hi ? DataHeights{lo, hi} : DataHeights{t.grid[0].height, t.grid[0].height};
}

} // namespace

// Four running minima and maxima: one pair would make each sample wait for
// the comparison before it (a chain of dependent instructions, not memory,
// is what a single pair costs). Not inlined: inside ComputeColors GCC keeps
// the accumulators in memory, and the loop runs at a store and a load per sample.
__attribute__((noinline)) DataHeights DataHeightRange(const Terrain& t)
{
    if (t.rangeRevision == t.heightsRevision)
        return DataHeights{t.rangeLow, t.rangeHigh};
    if (!t.outside.empty())
        return SurveyHeightRange(t);
    float lo[4], hi[4];
    for (int k = 0; k < 4; k++)
        lo[k] = hi[k] = t.grid[0].height;
    const int rows = t.dataRows, columns = t.dataColumns;
    for (int r = 0; r < rows; r++) {
        const TerrainVertex* row = &t.At(r, 0);
        int c = 0;
        for (; c + 4 <= columns; c += 4)
            for (int k = 0; k < 4; k++) {
                const float h = row[c + k].height;
                lo[k] = h < lo[k] ? h : lo[k];
                hi[k] = h > hi[k] ? h : hi[k];
            }
        for (; c < columns; c++) {
            const float h = row[c].height;
            lo[0] = h < lo[0] ? h : lo[0];
            hi[0] = h > hi[0] ? h : hi[0];
        }
    }
    for (int k = 1; k < 4; k++) {
        lo[0] = lo[k] < lo[0] ? lo[k] : lo[0];
        hi[0] = hi[k] > hi[0] ? hi[k] : hi[0];
    }
    return DataHeights{lo[0], hi[0]};
}

const Palette& BuiltinPalette()
{
    static const Palette palette = [] {
        const float k = 1.0f / 255.0f;
        struct Stop { double percent; int r, g, b; };
        const Stop stops[] = {
            {0, 84, 138, 70},     // lowland green
            {20, 128, 166, 86},   // lighter green
            {40, 186, 170, 108},  // tan
            {62, 150, 114, 78},   // brown
            {80, 128, 120, 112},  // grey rock
            {90, 244, 244, 248},  // snow over the top tenth
            {100, 255, 255, 255},
        };
        Palette p;
        for (const Stop& s : stops)
            p.stops.push_back(PaletteStop{s.percent, true, s.r * k, s.g * k, s.b * k});
        return p;
    }();
    return palette;
}

void ComputeColors(Terrain& t, ColorMode mode, const Palette* palette)
{
    t.ChangedAppearance();
    VertexTint& tint = t.tint;
    tint = VertexTint{};
    tint.mode = mode;
    if (mode != ColorMode::Elevation && mode != ColorMode::Drape)
        return;
    const TerrainDatum& d = t.datum;
    const DataHeights range = DataHeightRange(t);
    const float low = range.low, high = range.high;
    const double dataLow = low * d.dataPerUnit + d.dataOffset, dataHigh = high * d.dataPerUnit + d.dataOffset;
    std::vector<RampStop> stops;
    ResolvePalette(palette ? *palette : BuiltinPalette(), dataLow, dataHigh, stops);
    tint.ramp.resize(kRampEntries);
    size_t stop = 0;
    for (int i = 0; i < kRampEntries; i++) {
        float rgb[3];
        RampColor(stops, dataLow + (dataHigh - dataLow) * i / (kRampEntries - 1), rgb, &stop);
        tint.ramp[i] = Pack(rgb);
    }
    tint.base = low;
    tint.toIndex = high > low ? (kRampEntries - 1) / (high - low) : 0.0f;
    if (palette)
        return;
    // Slopes in the data's proportions: terrain.verticalScale steepens only the picture.
    const float scale = d.georeferenced && d.metresPerUnit > 0.0 ? (float)(d.dataPerUnit / d.metresPerUnit) : 1.0f;
    tint.rock = true;
    tint.rockFrom2 = kTintRockFrom * kTintRockFrom;
    tint.slopeScale2 = scale * scale;
    tint.water = d.georeferenced;
    tint.seaHeight = (float)(-d.dataOffset / d.dataPerUnit);
}
