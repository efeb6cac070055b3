// Fly camera: yaw and pitch in degrees, a position, and an integer speed in
// world units per frame. Angles convert with 3.14 for pi.
#pragma once

#include "terrain/Vec3.h"

// radians = degrees * 3.14 / 180, in double, rounded to float.
float CameraRadians(float degrees);

struct Camera {
    float yaw;   // heading from +x towards +z
    float pitch; // elevation, kept within -89 .. 89 by Rotate
    float x, y, z;
    int speed;

    Vec3 Direction(float yawOffset, float pitchOffset) const;
    void Rotate(float dYaw, float dPitch);
    void Strafe(bool right);
};
