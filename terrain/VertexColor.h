// The colour of a terrain vertex, shared by every way the terrain is drawn:
// from its normal, or from the tint terrain.colors prepared (TerrainColors.h).
#pragma once

#include "terrain/Vec3.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Red, green, blue = the squared components of the unit normal: flat ground
// is green, slopes facing along x red, along z blue, and the three always sum
// to 1.
inline Vec3 VertexColor(const Vec3& normal)
{
    return Vec3{normal.x * normal.x, normal.y * normal.y, normal.z * normal.z};
}

// Drape: white vertices for the draped texture to colour; the tint holds
// the palette, which colours the texels the image does not cover.
enum class ColorMode { Normals = 0, Elevation = 1, Relief = 2, Drape = 3 };

// What a vertex's colour is made of when it is not its normal's: a ramp of
// colours over the height range sampled into a table, rock on steep slopes
// and water at sea level. Prepared once per change of the terrain or the
// palette (ComputeColors); each vertex then costs a look-up, so the colours
// are made as the geometry is prepared, with no array of their own.
struct VertexTint {
    ColorMode mode = ColorMode::Normals;
    std::vector<uint32_t> ramp;        // 0xBBGGRR, ramp[0] at the lowest height
    float base = 0.0f, toIndex = 0.0f; // ramp index = (height - base) * toIndex, clamped
    bool rock = false;                 // slopes steeper than rockFrom are drawn as rock
    float rockFrom2 = 0.0f;            // squared tangent where rock begins
    float slopeScale2 = 1.0f;          // squared: true slope / drawn slope
    bool water = false;                // heights at or below seaHeight are water
    float seaHeight = 0.0f;
};

// Rock fades in between these slopes (tangents of 36 and 44 degrees), so a
// ridge's edge is not a hard line of single vertices.
const float kTintRockFrom = 0.7265f, kTintRockTo = 0.9657f;
const Vec3 kTintRock = {0.50f, 0.47f, 0.44f};
const Vec3 kTintWater = {0.16f, 0.36f, 0.62f};

// The tint's colour of a vertex of height h and unit normal n (mode not
// Normals). Inline: every prepared vertex passes here.
inline Vec3 TintColor(const VertexTint& tint, float h, const Vec3& n)
{
    if (tint.mode == ColorMode::Relief)
        return Vec3{1.0f, 1.0f, 1.0f};
    if (tint.water && h <= tint.seaHeight)
        return kTintWater;
    int index = (int)((h - tint.base) * tint.toIndex + 0.5f);
    const int last = (int)tint.ramp.size() - 1;
    index = index < 0 ? 0 : index > last ? last : index;
    const uint32_t c = tint.ramp[index];
    const float k = 1.0f / 255.0f;
    Vec3 color = {(float)(c & 0xff) * k, (float)(c >> 8 & 0xff) * k, (float)(c >> 16 & 0xff) * k};
    const float across2 = (n.x * n.x + n.z * n.z) * tint.slopeScale2, up2 = n.y * n.y;
    if (tint.rock && (across2 > tint.rockFrom2 * up2 || n.y <= 0.0f)) {
        const float slope = n.y > 0.0f ? std::sqrt(across2 / up2) : kTintRockTo;
        float t = (slope - kTintRockFrom) / (kTintRockTo - kTintRockFrom);
        t = t < 1.0f ? t : 1.0f;
        color = Vec3{color.x + (kTintRock.x - color.x) * t, color.y + (kTintRock.y - color.y) * t,
                     color.z + (kTintRock.z - color.z) * t};
    }
    return color;
}
