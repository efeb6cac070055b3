// The sky's colours and the dome drawn with them: strips of coloured points
// around the camera, worked out once and shared by both ways of drawing it.
// Needs no window system and no GL.
#pragma once

// The sky's colour at the horizon (and of the fog under it) and overhead.
const float kSkyHorizon[3] = {0.80f, 0.86f, 0.92f};
const float kSkyZenith[3] = {0.25f, 0.45f, 0.78f};

struct SkyPoint {
    float rgb[3], xyz[3];
};

// Strips from just under the horizon to the top, each kSkyStripPoints points
// as a triangle strip; positions relative to the camera, far inside the far
// plane (2000) in every direction.
const int kSkyStrips = 6;
const int kSkyStripPoints = 2 * (24 + 1);
const SkyPoint (&SkyDome())[kSkyStrips][kSkyStripPoints];
