// ComputeColors: the colours of terrain.colors, prepared once per change of
// the terrain. A ramp is sampled into a table over the data's height range,
// so that each sample costs a table look-up rather than a search of the
// stops: at 513 x 513 the colours are a small part of a generation.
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

// Lowest and highest data value of the samples the data covers.
void DataRange(const Terrain& t, double& low, double& high)
{
    float lo = t.grid[0].height, hi = lo;
    for (int r = 0; r < t.DataRows(); r++) {
        const TerrainVertex* row = &t.At(r, 0);
        for (int c = 0; c < t.DataColumns(); c++) {
            lo = std::min(lo, row[c].height);
            hi = std::max(hi, row[c].height);
        }
    }
    low = lo * t.datum.dataPerUnit + t.datum.dataOffset;
    high = hi * t.datum.dataPerUnit + t.datum.dataOffset;
}

// The ramp over data low .. high in kRampEntries steps, as a table of packed colours.
void RampTable(const std::vector<RampStop>& ramp, double low, double high, uint32_t* table)
{
    for (int i = 0; i < kRampEntries; i++) {
        float rgb[3];
        RampColor(ramp, low + (high - low) * i / (kRampEntries - 1), rgb);
        table[i] = Pack(rgb);
    }
}

const float kRock[3] = {0.50f, 0.47f, 0.44f};
const float kWater[3] = {0.16f, 0.36f, 0.62f};

// Rock fades in between these slopes (tangents of 36 and 44 degrees), so a
// ridge's edge is not a hard line of single vertices.
const float kRockFrom = 0.7265f, kRockTo = 0.9657f;

uint32_t Mix(uint32_t packed, const float other[3], float t)
{
    float rgb[3];
    for (int k = 0; k < 3; k++)
        rgb[k] = (packed >> (8 * k) & 0xff) / 255.0f * (1.0f - t) + other[k] * t;
    return Pack(rgb);
}

void TintSamples(Terrain& t, const std::vector<RampStop>& ramp, double low, double high, bool builtin)
{
    uint32_t table[kRampEntries];
    RampTable(ramp, low, high, table);
    const TerrainDatum& d = t.datum;
    // The table's index from a height in units, without converting each one.
    const double heightLow = (low - d.dataOffset) / d.dataPerUnit;
    const float toIndex = high > low ? (float)((kRampEntries - 1) / ((high - low) / d.dataPerUnit)) : 0.0f;
    const float base = (float)heightLow;
    // Slopes in the data's proportions: terrain.verticalScale steepens only the picture.
    const float trueScale = d.georeferenced && d.metresPerUnit > 0.0 ? (float)(d.dataPerUnit / d.metresPerUnit) : 1.0f;
    const float from2 = kRockFrom * kRockFrom, scale2 = trueScale * trueScale;
    const bool water = builtin && d.georeferenced;
    const float seaHeight = (float)(-d.dataOffset / d.dataPerUnit);
    const size_t count = t.grid.size();
    uint32_t* out = t.colors.data();
    for (size_t i = 0; i < count; i++) {
        const TerrainVertex& v = t.grid[i];
        int index = (int)((v.height - base) * toIndex + 0.5f);
        index = std::min(std::max(index, 0), kRampEntries - 1);
        uint32_t color = table[index];
        if (builtin) {
            const Vec3& n = v.normal;
            const float across2 = (n.x * n.x + n.z * n.z) * scale2, up2 = n.y * n.y;
            if (across2 > from2 * up2 || n.y <= 0.0f) {
                const float slope = n.y > 0.0f ? std::sqrt(across2 / up2) : kRockTo;
                color = Mix(color, kRock, std::min((slope - kRockFrom) / (kRockTo - kRockFrom), 1.0f));
            }
            if (water && v.height <= seaHeight)
                color = Pack(kWater);
        }
        out[i] = color;
    }
}

} // namespace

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

bool ComputeColors(Terrain& t, ColorMode mode, const Palette* palette)
{
    t.Changed();
    if (mode == ColorMode::Normals) {
        std::vector<uint32_t>().swap(t.colors);
        return true;
    }
    if (t.colors.size() != t.grid.size()) {
        std::vector<uint32_t>().swap(t.colors);
        if (!MemoryAllows(t.grid.size() * sizeof(uint32_t)))
            return false;
        t.colors.resize(t.grid.size());
    }
    if (mode == ColorMode::Relief) {
        std::fill(t.colors.begin(), t.colors.end(), 0xffffffu);
        return true;
    }
    double low, high;
    DataRange(t, low, high);
    std::vector<RampStop> ramp;
    ResolvePalette(palette ? *palette : BuiltinPalette(), low, high, ramp);
    TintSamples(t, ramp, low, high, palette == nullptr);
    return true;
}
