// Three floats; positions, directions and normals.
#pragma once

struct Vec3 {
    float x, y, z;
};
