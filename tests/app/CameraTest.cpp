// Camera: direction with the 3.14 conversion, rotation clamp and wrap, strafe.
#include "app/Camera.h"

#include <gtest/gtest.h>
#include <cmath>

static Camera At(float yaw, float pitch, int speed = 1)
{
    return Camera{yaw, pitch, 0.0f, 0.0f, 0.0f, speed};
}

TEST(Camera, RadiansUse314NotPi)
{
    EXPECT_EQ(CameraRadians(180.0f), 3.14f);
    EXPECT_EQ(CameraRadians(90.0f), 1.57f);
    EXPECT_EQ(CameraRadians(45.0f), (float)(45.0 * 3.14 / 180.0));
}

// Sine and cosine of an angle in degrees, converted as the camera does:
// radians rounded to float first, near pi / 2 that rounding shows.
static float Cos(double degrees) { return (float)std::cos((double)(float)(degrees * 3.14 / 180)); }
static float Sin(double degrees) { return (float)std::sin((double)(float)(degrees * 3.14 / 180)); }

TEST(Camera, Direction)
{
    struct Row { float yaw, pitch, dYaw, dPitch, x, y, z; };
    const Row rows[] = {
        {0, 0, 0, 0, 1, 0, 0},
        {0, 0, 90, 0, Cos(90), 0, Sin(90)}, // not exactly +z
        {0, 90, 0, 0, Cos(90), Sin(90), 0},
        {180, 0, 0, 0, Cos(180), 0, Sin(180)},
        {0, -45, 0, 0, Cos(-45), Sin(-45), 0},
        {30, 20, 10, 40, Cos(40) * Cos(60), Sin(60), Sin(40) * Cos(60)},
    };
    for (const Row& r : rows) {
        const Vec3 d = At(r.yaw, r.pitch).Direction(r.dYaw, r.dPitch);
        EXPECT_EQ(d.x, r.x) << r.yaw << " " << r.pitch << " +" << r.dYaw << " " << r.dPitch;
        EXPECT_EQ(d.y, r.y) << r.yaw << " " << r.pitch << " +" << r.dYaw << " " << r.dPitch;
        EXPECT_EQ(d.z, r.z) << r.yaw << " " << r.pitch << " +" << r.dYaw << " " << r.dPitch;
    }
    EXPECT_GT(At(0, 0).Direction(90, 0).x, 0.0007f); // cos(1.57), about 0.0008
}

TEST(Camera, Rotate)
{
    struct Row { float yaw, pitch, dYaw, dPitch, wantYaw, wantPitch; };
    const Row rows[] = {
        {0, 0, 10, 5, 10, -5},          // mouse down looks down
        {0, 0, 0, -100, 0, 89},         // clamp up
        {0, 0, 0, 100, 0, -89},         // clamp down
        {0, 89, 0, 0, 0, 89},           // the limit itself stays
        {0, 0, 725, 0, 5, 0},           // wraps by whole turns
        {0, 0, -725, 0, -725, 0},       // no wrap below 0
        {359.5f, 0, 0.5f, 0, 0, 0},     // 360 wraps to 0
        {359, 0, 0.5f, 0, 359.5f, 0},   // just below 360 stays
    };
    for (const Row& r : rows) {
        Camera c = At(r.yaw, r.pitch);
        c.Rotate(r.dYaw, r.dPitch);
        EXPECT_FLOAT_EQ(c.yaw, r.wantYaw) << r.yaw << " + " << r.dYaw;
        EXPECT_FLOAT_EQ(c.pitch, r.wantPitch) << r.pitch << " - " << r.dPitch;
    }
}

// A sideways move is horizontal and speed units long at any pitch.
TEST(Camera, Strafe)
{
    struct Row { float yaw, pitch; int speed; bool right; float x, z; };
    const Row rows[] = {
        {0, 0, 1, true, Cos(90), Sin(90)},   // towards +z
        {0, 0, 1, false, -Cos(90), -Sin(90)},
        {0, 89, 3, true, 3 * Cos(90), 3 * Sin(90)},
        {0, -89, 3, true, 3 * Cos(90), 3 * Sin(90)},
        {0, 0, 0, true, 0, 0},
        {0, 0, -2, true, -2 * Cos(90), -2 * Sin(90)},
    };
    for (const Row& r : rows) {
        Camera c = At(r.yaw, r.pitch, r.speed);
        c.Strafe(r.right);
        EXPECT_NEAR(c.x, r.x, 1e-4f) << "pitch " << r.pitch << " speed " << r.speed;
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_NEAR(c.z, r.z, 1e-4f) << "pitch " << r.pitch << " speed " << r.speed;
    }
}
