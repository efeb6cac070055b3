// The terrain rules written the plain way, one sample at a time straight on
// the grid: the yardstick the optimised Generate, Smooth, ComputeNormals and
// Activate are compared with bit for bit. Arithmetic follows the written
// rules: expressions are evaluated in double and rounded to float where a
// value is stored (a height, a normal component, a float variable).
#pragma once

#include "terrain/Terrain.h"

#include <cmath>

namespace reference {

// Maps random.Next() divided by 32767 linearly onto the range -m to m: a draw of 0 gives -m, 32767
// gives m, and 16383.5 would give 0.
inline float Draw(TerrainRandom& random, float m)
{
    const float t = (float)(random.Next() / 32767.0);
    return (float)(-(double)m + (double)t * ((double)m - -(double)m));
}

// Each height change clears normalsValid, so the next ComputeNormals recomputes instead of
// returning early.
inline void SetHeight(Terrain& t, int row, int column, float value)
{
    t.At(row, column).height = value;
    t.normalsValid = false;
}

inline float H(const Terrain& t, int row, int column) { return t.At(row, column).height; }

inline void DiamondSquare(Terrain& t, unsigned int seed, float baseHeight, float randScale,
                          float scaleDiv)
{
    // Only the four corners use randScale; every later draw uses the local scale, which starts at
    // 150 whatever randScale is.
    TerrainRandom random(seed);
    const int L = t.size - 1;
    SetHeight(t, 0, 0, (float)((double)baseHeight + Draw(random, randScale)));
    SetHeight(t, L, 0, (float)((double)baseHeight + Draw(random, randScale)));
    SetHeight(t, 0, L, (float)((double)baseHeight + Draw(random, randScale)));
    SetHeight(t, L, L, (float)((double)baseHeight + Draw(random, randScale)));

    float scale = 150.0f;
    // Each pass halves step, so for L = 512 it runs with steps 512, 256, ... 2, nine passes in
    // all, and the draws come from one random sequence in a fixed order.
    for (int step = L; step >= 2; step /= 2) {
        const int half = step / 2;
        // Square step: the centre of each step-sized block gets the mean of its four corners plus
        // a draw.
        for (int x = 0; x < L; x += step)
            for (int y = 0; y < L; y += step) {
                const double sum = (((double)H(t, y, x + step) + H(t, y, x)) + H(t, y + step, x)) +
                                   H(t, y + step, x + step);
                SetHeight(t, y + half, x + half, (float)(sum * 0.25 + Draw(random, scale)));
            }
        // Diamond step: a is the column and b the row. Neighbours wrap modulo L, so a sample on
        // the edge reads from the far side. For example, a = 0 and half = 256 give left = (0 - 256
        // + 512) % 512 = 256. Writes at column 0 or row 0 are copied to column or row L, so
        // opposite edges stay equal.
        for (int a = 0; a < L; a += half)
            for (int b = (a + half) % step; b < L; b += step) {
                const int left = (a - half + L) % L, right = (a + half) % L;
                const int down = (b + half) % L, up = (b - half + L) % L;
                const double sum =
                    (((double)H(t, b, right) + H(t, b, left)) + H(t, down, a)) + H(t, up, a);
                const float value = (float)(sum * 0.25 + Draw(random, scale));
                SetHeight(t, b, a, value);
                if (a == 0)
                    SetHeight(t, b, L, value);
                if (b == 0)
                    SetHeight(t, L, a, value);
            }
        // The scale shrinks each pass; with scaleDiv 2.5 it goes 150, 60, 24, and so on.
        scale = (float)(scale / scaleDiv);
    }
}

inline float Mean(float neighbour, float self)
{
    return (float)(0.5 * neighbour + 0.5 * self);
}

// Four sweeps, left to right, right to left, top to bottom and bottom to top. Each sample is
// averaged with a neighbour the same sweep already rewrote, so changes carry along the sweep. In a
// row 0, 4, the first sweep turns the 4 into 2.
inline void Smooth(Terrain& t)
{
    const int N = t.size;
    for (int c = 1; c < N; c++)
        for (int r = 0; r < N; r++)
            SetHeight(t, r, c, Mean(H(t, r, c - 1), H(t, r, c)));
    for (int c = N - 2; c >= 0; c--)
        for (int r = 0; r < N; r++)
            SetHeight(t, r, c, Mean(H(t, r, c + 1), H(t, r, c)));
    for (int r = 1; r < N; r++)
        for (int c = 0; c < N; c++)
            SetHeight(t, r, c, Mean(H(t, r - 1, c), H(t, r, c)));
    for (int r = N - 2; r >= 0; r--)
        for (int c = 0; c < N; c++)
            SetHeight(t, r, c, Mean(H(t, r + 1, c), H(t, r, c)));
}

// Returns at once while normalsValid holds. Otherwise each sample sums one vector per grid
// quadrant whose two edges both exist: one at a corner, two on an edge, four inside. Each vector
// adds spacing to y, and the sum is then scaled to unit length.
inline void ComputeNormals(Terrain& t)
{
    if (t.normalsValid)
        return;
    const int N = t.size;
    for (int r = 0; r < N; r++)
        for (int c = 0; c < N; c++) {
            const float h = H(t, r, c);
            float dy = 0, ry = 0, uy = 0, vy = 0;
            if (r < N - 1) dy = h - H(t, r + 1, c);
            if (c < N - 1) ry = h - H(t, r, c + 1);
            if (r > 0) uy = h - H(t, r - 1, c);
            if (c > 0) vy = h - H(t, r, c - 1);
            Vec3 s = {0.0f, 0.0f, 0.0f};
            if (r < N - 1 && c < N - 1) { s.x += ry; s.y += t.spacing; s.z += dy; }
            if (c < N - 1 && r > 0) { s.x += ry; s.y += t.spacing; s.z += -uy; }
            if (c > 0 && r > 0) { s.x += -vy; s.y += t.spacing; s.z += -uy; }
            if (c > 0 && r < N - 1) { s.x += -vy; s.y += t.spacing; s.z += dy; }
            const float length =
                sqrtf((float)(((double)s.x * s.x + (double)s.y * s.y) + (double)s.z * s.z));
            t.At(r, c).normal = Vec3{s.x / length, s.y / length, s.z / length};
        }
    t.normalsValid = true;
}

inline void Generate(Terrain& t, unsigned int seed, float baseHeight, float randScale, float scaleDiv)
{
    DiamondSquare(t, seed, baseHeight, randScale, scaleDiv);
    Smooth(t);
    ComputeNormals(t);
}

// True at once if any edge midpoint is already active. Otherwise it refines when the centre is
// more than 0.05 off the corners' mean: corners all 0 and centre 0.1 give a difference of -0.1, so
// true.
inline bool NeedsRefinement(const Terrain& t, int x, int z, int s)
{
    const int d = s / 2;
    if (t.At(z, x + d).active || t.At(z + s, x + d).active || t.At(z + d, x).active ||
        t.At(z + d, x + s).active)
        return true;
    float sum = 0;
    sum += H(t, z, x);
    sum += H(t, z, x + s);
    sum += H(t, z + s, x);
    sum += H(t, z + s, x + s);
    const float difference = (float)(sum * 0.25 - H(t, z + d, x + d));
    return std::fabs(difference) > 0.05;
}

// Marks the midpoint when its height differs by more than 0.5 from the mean of its edge's two
// endpoints.
inline void MarkMidpoint(Terrain& t, int row0, int col0, int row1, int col1, int row, int col)
{
    const float mean = (float)(((double)H(t, row0, col0) + H(t, row1, col1)) * 0.5);
    const float difference = mean - H(t, row, col);
    if (std::fabs(difference) > 0.5)
        t.At(row, col).active = true;
}

// Plain recursion, as deep as the neighbour chains go: only for moderate
// roughness.
inline void Activate(Terrain& t, int x, int z, int s)
{
    // Recursion into children stops when s is 3 or less, so s = 4 still splits into blocks of 2.
    // After that, an active edge midpoint activates the same-sized block across that edge when it
    // lies inside the grid and its centre is not yet active. The centre check keeps two neighbours
    // from activating each other without end.
    const int h = s / 2, N = t.size;
    t.At(z, x).active = true;
    t.At(z, x + s).active = true;
    t.At(z + s, x).active = true;
    t.At(z + s, x + s).active = true;
    t.At(z + h, x + h).active = true;
    MarkMidpoint(t, z, x, z, x + s, z, x + h);
    MarkMidpoint(t, z + s, x, z + s, x + s, z + s, x + h);
    MarkMidpoint(t, z, x, z + s, x, z + h, x);
    MarkMidpoint(t, z, x + s, z + s, x + s, z + h, x + s);
    if (s > 3) {
        if (NeedsRefinement(t, x, z, h)) Activate(t, x, z, h);
        if (NeedsRefinement(t, x + h, z, h)) Activate(t, x + h, z, h);
        if (NeedsRefinement(t, x, z + h, h)) Activate(t, x, z + h, h);
        if (NeedsRefinement(t, x + h, z + h, h)) Activate(t, x + h, z + h, h);
    }
    if (t.At(z, x + h).active && z - s >= 0 && !t.At(z - s + h, x + h).active)
        Activate(t, x, z - s, s);
    if (t.At(z + s, x + h).active && z + s < N - 1 && !t.At(z + s + h, x + h).active)
        Activate(t, x, z + s, s);
    if (t.At(z + h, x).active && x - s >= 0 && !t.At(z + h, x - s + h).active)
        Activate(t, x - s, z, s);
    if (t.At(z + h, x + s).active && x + s < N - 1 && !t.At(z + h, x + s + h).active)
        Activate(t, x + s, z, s);
}

} // namespace reference
