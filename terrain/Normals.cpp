// Vertex normals: for every sample, the sum of the cross products of the edge
// vectors to its row and column neighbours (D x R, R x U, U x V, V x D, those
// whose neighbours exist), accumulated in float in that order, normalised.
// With neighbours `spacing` apart each product is spacing times (h - right,
// spacing, h - below) and the like; the common factor goes, so a term adds
// spacing to y. Spacing is a power of two: at 1 the sums are those of unit
// cells bit for bit.
//
//   NormalRow       one row; the interior columns take the branch-free path
//   ComputeNormals  every row of the grid, when the heights have changed
#include "terrain/NormalRow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(offsetof(TerrainVertex, normal) == 4 && sizeof(Vec3) == 12,
              "height and normal form 16 contiguous bytes");

static inline Vec3 Normalised(float sx, float sy, float sz)
{
    const float length = sqrtf((float)(((double)sx * sx + (double)sy * sy) + (double)sz * sz));
    return Vec3{sx / length, sy / length, sz / length};
}

// Any sample, edges included: only the terms whose two neighbours exist.
static Vec3 NormalAt(const float* above, const float* row, const float* below, int n, float spacing,
                     int c)
{
    const float h = row[c];
    const bool hasDown = below != nullptr, hasUp = above != nullptr;
    const bool hasRight = c < n - 1, hasLeft = c > 0;
    const float dy = hasDown ? h - below[c] : 0.0f;
    const float ry = hasRight ? h - row[c + 1] : 0.0f;
    const float uy = hasUp ? h - above[c] : 0.0f;
    const float vy = hasLeft ? h - row[c - 1] : 0.0f;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    if (hasDown && hasRight) { sx += ry; sy += spacing; sz += dy; }  // D x R
    if (hasRight && hasUp) { sx += ry; sy += spacing; sz += -uy; }   // R x U
    if (hasUp && hasLeft) { sx += -vy; sy += spacing; sz += -uy; }   // U x V
    if (hasLeft && hasDown) { sx += -vy; sy += spacing; sz += dy; }  // V x D
    return Normalised(sx, sy, sz);
}

// An interior sample: all four terms, s.y = 4 spacing.
static inline Vec3 InteriorNormal(const float* above, const float* row, const float* below,
                                  float spacing, int c)
{
    const float h = row[c];
    const float dy = h - below[c], ry = h - row[c + 1];
    const float uy = h - above[c], vy = h - row[c - 1];
    const float sx = (((0.0f + ry) + ry) + -vy) + -vy;
    const float sz = (((0.0f + dy) + -uy) + -uy) + dy;
    return Normalised(sx, 4.0f * spacing, sz);
}

#if defined(__SSE2__)
// InteriorNormal for columns c .. c + 3, operation for operation: the same
// float sums, the squared length in double rounded to float, then sqrt and
// the three divisions in float. Each sample's height and normal go out as
// one 16-byte store.
static inline void InteriorNormals4(const float* above, const float* row, const float* below,
                                    float spacing, int c, TerrainVertex* out)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 h = _mm_loadu_ps(row + c);
    const __m128 ry = _mm_sub_ps(h, _mm_loadu_ps(row + c + 1));
    const __m128 vy = _mm_sub_ps(h, _mm_loadu_ps(row + c - 1));
    const __m128 dy = _mm_sub_ps(h, _mm_loadu_ps(below + c));
    const __m128 uy = _mm_sub_ps(h, _mm_loadu_ps(above + c));
    const __m128 sx = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(zero, ry), ry), vy), vy);
    const __m128 sz = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(_mm_add_ps(zero, dy), uy), uy), dy);

    const float sy = 4.0f * spacing;
    const __m128d sixteen = _mm_set1_pd((double)sy * sy);
    const __m128d xLow = _mm_cvtps_pd(sx), xHigh = _mm_cvtps_pd(_mm_movehl_ps(sx, sx));
    const __m128d zLow = _mm_cvtps_pd(sz), zHigh = _mm_cvtps_pd(_mm_movehl_ps(sz, sz));
    const __m128d lengthLow = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xLow, xLow), sixteen), _mm_mul_pd(zLow, zLow));
    const __m128d lengthHigh = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xHigh, xHigh), sixteen), _mm_mul_pd(zHigh, zHigh));
    const __m128 length = _mm_sqrt_ps(_mm_movelh_ps(_mm_cvtpd_ps(lengthLow), _mm_cvtpd_ps(lengthHigh)));

    __m128 v0 = h, v1 = _mm_div_ps(sx, length), v2 = _mm_div_ps(_mm_set1_ps(sy), length);
    __m128 v3 = _mm_div_ps(sz, length);
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3); // now (height, nx, ny, nz) of one sample each
    _mm_storeu_ps(reinterpret_cast<float*>(out + c), v0);
    _mm_storeu_ps(reinterpret_cast<float*>(out + c + 1), v1);
    _mm_storeu_ps(reinterpret_cast<float*>(out + c + 2), v2);
    _mm_storeu_ps(reinterpret_cast<float*>(out + c + 3), v3);
}
#endif

void NormalRow(const float* above, const float* row, const float* below, int n, float spacing,
               TerrainVertex* out)
{
    if (!above || !below) {
        for (int c = 0; c < n; c++) {
            out[c].height = row[c];
            out[c].normal = NormalAt(above, row, below, n, spacing, c);
        }
        return;
    }
    out[0].height = row[0];
    out[0].normal = NormalAt(above, row, below, n, spacing, 0);
    int c = 1;
#if defined(__SSE2__)
    for (; c + 4 <= n - 1; c += 4)
        InteriorNormals4(above, row, below, spacing, c, out);
#endif
    for (; c < n - 1; c++) {
        out[c].height = row[c];
        out[c].normal = InteriorNormal(above, row, below, spacing, c);
    }
    out[n - 1].height = row[n - 1];
    out[n - 1].normal = NormalAt(above, row, below, n, spacing, n - 1);
}

// An import that is not square holds its lowest height past the data: a
// cliff that the normals along the data's edge must not lean towards. While
// they are computed, the row and the column just past the data continue the
// data's last slope (2 h[last] - h[last - 1]), so the edge's normals come
// from the data alone; then the lowest height goes back.
namespace {
struct PastTheData {
    Terrain& t;
    std::vector<float> row, column; // the heights set aside

    explicit PastTheData(Terrain& terrain) : t(terrain)
    {
        const int R = t.dataRows, C = t.dataColumns, n = t.size;
        if (R < n)
            for (int c = 0; c < n; c++)
                row.push_back(Swap(R, c, Continued(t.At(R - 1, std::min(c, C - 1)).height,
                                                   R >= 2 ? t.At(R - 2, std::min(c, C - 1)).height : 0.0f, R >= 2)));
        if (C < n)
            for (int r = 0; r < n; r++)
                column.push_back(Swap(r, C, Continued(t.At(std::min(r, R - 1), C - 1).height,
                                                      C >= 2 ? t.At(std::min(r, R - 1), C - 2).height : 0.0f, C >= 2)));
    }
    ~PastTheData()
    {
        for (size_t r = column.size(); r-- > 0;)
            t.At((int)r, t.dataColumns).height = column[r];
        for (size_t c = row.size(); c-- > 0;)
            t.At(t.dataRows, (int)c).height = row[c];
    }
    static float Continued(float last, float before, bool hasBefore) { return hasBefore ? 2.0f * last - before : last; }
    float Swap(int r, int c, float h)
    {
        const float old = t.At(r, c).height;
        t.At(r, c).height = h;
        return old;
    }
};
} // namespace

void Terrain::ComputeNormals()
{
    if (normalsValid)
        return;
    const PastTheData past(*this);
    const int n = size;
    const size_t S = n;
    // A ring of three rows of heights (in the scratch heights), each pulled
    // out of the grid once.
    float* rows[3] = {scratch.data(), scratch.data() + S, scratch.data() + 2 * S};
    auto Load = [&](int r) {
        for (int c = 0; c < n; c++)
            rows[r % 3][c] = grid[r * S + c].height;
    };
    Load(0);
    for (int r = 0; r < n; r++) {
        if (r + 1 < n)
            Load(r + 1);
        NormalRow(r > 0 ? rows[(r - 1) % 3] : nullptr, rows[r % 3],
                  r + 1 < n ? rows[(r + 1) % 3] : nullptr, n, spacing, grid.data() + r * S);
    }
    normalsValid = true;
    Changed();
}
