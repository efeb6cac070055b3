// DrawStripsInSteps: triangle strips sent to the driver in fenced steps, so
// that a software rasterizer keeps no pile of binned scenes after a frame of
// gigabytes (the strips at 4097), for both of the scene's renderers.
#pragma once

#include <GL/gl.h>

// Strip i is count[i] vertices from vertex first[i] of the bound buffer.
// Needs fences (OpenGL 3.2, GL_ARB_sync or ES 3.0).
void DrawStripsInSteps(const GLint* first, const GLsizei* count, GLsizei strips);
