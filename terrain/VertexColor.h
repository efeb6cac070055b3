// The colour of a terrain vertex, shared by every way the terrain is drawn.
#pragma once

#include "terrain/Vec3.h"

// Red, green, blue = the squared components of the unit normal: flat ground
// is green, slopes facing along x red, along z blue, and the three always sum
// to 1.
inline Vec3 VertexColor(const Vec3& normal)
{
    return Vec3{normal.x * normal.x, normal.y * normal.y, normal.z * normal.z};
}
