// Camera: view direction, mouse rotation with pitch clamp and yaw wrap,
// horizontal sideways move.
#include "app/Camera.h"

#include <cmath>

float CameraRadians(float degrees)
{
    return (float)((double)degrees * 3.14 / 180.0);
}

static float Cos(float radians) { return (float)std::cos((double)radians); }
static float Sin(float radians) { return (float)std::sin((double)radians); }

Vec3 Camera::Direction(float yawOffset, float pitchOffset) const
{
    const float y = CameraRadians(yaw + yawOffset);
    const float p = CameraRadians(pitch + pitchOffset);
    const float cosP = Cos(p);
    return Vec3{Cos(y) * cosP, Sin(p), Sin(y) * cosP};
}

void Camera::Rotate(float dYaw, float dPitch)
{
    yaw = yaw + dYaw;
    pitch = pitch - dPitch; // mouse down (positive dPitch) looks down
    if (pitch > 89.0f)
        pitch = 89.0f;
    else if (pitch < -89.0f)
        pitch = -89.0f;
    // Only the upper end wraps; a negative yaw is left to fall.
    while (yaw >= 360.0f)
        yaw = yaw - 360.0f;
}

void Camera::Strafe(bool right)
{
    const Vec3 d = Direction(90.0f, 0.0f);
    const float l3 = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float lxz = std::sqrt(d.x * d.x + d.z * d.z);
    // Flattened onto the ground and stretched back to its own length, so the
    // move is horizontal and speed units long at any pitch.
    const float s = (float)speed;
    const Vec3 v = {d.x * l3 / lxz * s, 0.0f, d.z * l3 / lxz * s};
    if (right) {
        x = x + v.x;
        z = z + v.z;
    } else {
        x = x - v.x;
        z = z - v.z;
    }
}
