// SkyDome: the rings of the dome from just under the horizon to the top.
#include "app/SkyDome.h"

#include <cmath>

// Rings in degrees of elevation. Below the horizon the clear colour (the
// horizon's) shows.
static const float kSkyRings[kSkyStrips + 1] = {-10.0f, 0.0f, 6.0f, 15.0f, 30.0f, 50.0f, 90.0f};
static const int kSkySegments = kSkyStripPoints / 2 - 1;

// Most of the colour's change near the horizon, as in a real sky.
const SkyPoint (&SkyDome())[kSkyStrips][kSkyStripPoints]
{
    static SkyPoint dome[kSkyStrips][kSkyStripPoints];
    static bool made = false;
    if (made)
        return dome;
    const float radius = 1000.0f, k = 3.14159265f / 180.0f;
    for (int i = 0; i < kSkyStrips; i++)
        for (int s = 0; s <= kSkySegments; s++)
            for (int lower = 0; lower < 2; lower++) {
                const float elevation = kSkyRings[i + 1 - lower], heading = s * (360.0f / kSkySegments) * k;
                const float t = elevation <= 0.0f ? 0.0f : std::pow(std::sin(elevation * k), 0.5f);
                SkyPoint& p = dome[i][2 * s + lower];
                for (int c = 0; c < 3; c++)
                    p.rgb[c] = kSkyHorizon[c] + (kSkyZenith[c] - kSkyHorizon[c]) * t;
                p.xyz[0] = radius * std::cos(elevation * k) * std::cos(heading);
                p.xyz[1] = radius * std::sin(elevation * k);
                p.xyz[2] = radius * std::cos(elevation * k) * std::sin(heading);
            }
    made = true;
    return dome;
}
