// Diamond-square generation and smoothing.
//
//   Generate          seeds from the time in seconds, then GenerateFromSeed
//   GenerateFromSeed  DiamondSquare + Smooth + ComputeNormals, run in the
//                     scratch heights and written to the grid once, unless
//                     some height is not finite
//   DiamondSquare     the midpoint displacement alone, into the grid
//   Smooth            the four running-mean passes over the grid's heights
//
// Arithmetic: sums are formed in double and rounded to float when stored,
// so every height is exactly what the one-sample-at-a-time rules give. The
// work happens in `scratch`, a plain float array: diamond-square walks it
// column by column in the order the random draws are taken, so it is kept
// column-major (scratch[column * size + row]) until the two row-wise
// passes, for which it is transposed in place.
#include "terrain/NormalRow.h"
#include "terrain/Terrain.h"

#include <cmath>
#include <ctime>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// t = next / 32767.0 rounded to float. Multiplying by the reciprocal gives
// the same float for every one of the 32768 values (checked below at compile
// time) and costs a fraction of a division.
constexpr double kInverse32767 = 1.0 / 32767.0;

constexpr bool ReciprocalMatchesDivision()
{
    for (int next = 0; next <= 32767; next++)
        if ((float)(next / 32767.0) != (float)(next * kInverse32767))
            return false;
    return true;
}
static_assert(ReciprocalMatchesDivision(), "next * (1 / 32767.0) must round like next / 32767.0");

// The generator's draws as t, produced a block at a time: four interleaved
// streams, each stepping four states at once, so the block is not one long
// chain of dependent multiplications.
class UnitDraws {
public:
    explicit UnitDraws(unsigned int seed) : state(seed), next(kBlock) {}
    float Next()
    {
        if (next == kBlock)
            Refill();
        return t[next++];
    }

private:
    static const int kBlock = 1024;
    // x -> a x + c applied four times: a^4 x + c (a^3 + a^2 + a + 1).
    static const unsigned int kA = TerrainRandom::kMultiplier, kC = TerrainRandom::kIncrement;
    static const unsigned int kA4 = kA * kA * kA * kA;
    static const unsigned int kC4 = kC * (kA * kA * kA + kA * kA + kA + 1u);

    void Refill()
    {
        unsigned int s[4];
        s[0] = state * kA + kC;
        for (int k = 1; k < 4; k++)
            s[k] = s[k - 1] * kA + kC;
        for (int i = 0; i < kBlock; i += 4)
            for (int k = 0; k < 4; k++) {
                t[i + k] = (float)((int)((s[k] >> 16) & 0x7fff) * kInverse32767);
                state = s[k];
                s[k] = s[k] * kA4 + kC4;
            }
        next = 0;
    }

    unsigned int state; // the generator's state after the last draw made
    int next;
    float t[kBlock];
};

// A displacement over magnitude m, from a draw t: -m + t * (m - (-m)).
struct Magnitude {
    double negative, twice;
    explicit Magnitude(float m) : negative(-(double)m), twice((double)m - -(double)m) {}
    float Displacement(float t) const { return (float)(negative + (double)t * twice); }
};

static inline float Displaced(double sum, UnitDraws& draws, const Magnitude& m)
{
    return (float)(sum * 0.25 + m.Displacement(draws.Next()));
}

// Diamond-square into a column-major n x n array (n - 1 a power of two).
static void DiamondSquareColumns(float* h, int n, unsigned int seed, float baseHeight,
                                 float randScale, float scaleDiv)
{
    const size_t S = n;
    const int L = n - 1;
    UnitDraws draws(seed);
    const Magnitude corner(randScale);
    // Written row 0 col 0, row L col 0, row 0 col L, row L col L.
    h[0] = (float)((double)baseHeight + corner.Displacement(draws.Next()));
    h[L] = (float)((double)baseHeight + corner.Displacement(draws.Next()));
    h[L * S] = (float)((double)baseHeight + corner.Displacement(draws.Next()));
    h[L * S + L] = (float)((double)baseHeight + corner.Displacement(draws.Next()));

    float scale = 150.0f;
    for (int step = L; step >= 2; step /= 2) {
        const int half = step / 2;
        const Magnitude m(scale);
        // Diamond: the centre of every square, column by column.
        for (int x = 0; x < L; x += step) {
            const float* left = h + x * S;
            const float* right = h + (x + step) * S;
            float* centre = h + (x + half) * S;
            for (int y = 0; y < L; y += step) {
                const double sum = (((double)right[y] + left[y]) + left[y + step]) + right[y + step];
                centre[y + half] = Displaced(sum, draws, m);
            }
        }
        // Square: the edge midpoints, neighbours wrapping modulo L; column 0
        // is copied to column L and row 0 to row L.
        for (int a = 0; a < L; a += half) {
            const float* left = h + (a - half + L) % L * S;
            const float* right = h + (a + half) % L * S;
            float* column = h + a * S;
            for (int b = (a + half) % step; b < L; b += step) {
                const int down = b + half == L ? 0 : b + half;
                const int up = b == 0 ? L - half : b - half;
                const double sum = (((double)right[b] + left[b]) + column[down]) + column[up];
                const float value = Displaced(sum, draws, m);
                column[b] = value;
                if (a == 0)
                    h[L * S + b] = value;
                if (b == 0)
                    column[L] = value;
            }
        }
        scale = (float)(scale / scaleDiv);
    }
}

// row[i] = the mean of itself and neighbour[i], in double and rounded: the
// exact mean rounded to float.
static void MeanWith(float* __restrict row, const float* __restrict neighbour, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d half = _mm_set1_pd(0.5);
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(neighbour + i), b = _mm_loadu_ps(row + i);
        const __m128d low = _mm_add_pd(_mm_mul_pd(half, _mm_cvtps_pd(a)), _mm_mul_pd(half, _mm_cvtps_pd(b)));
        const __m128d high = _mm_add_pd(_mm_mul_pd(half, _mm_cvtps_pd(_mm_movehl_ps(a, a))),
                                        _mm_mul_pd(half, _mm_cvtps_pd(_mm_movehl_ps(b, b))));
        _mm_storeu_ps(row + i, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
    }
#endif
    for (; i < n; i++)
        row[i] = (float)(0.5 * neighbour[i] + 0.5 * row[i]);
}

// Smoothing passes along one index of a lines-major n x n array: line k
// (elements k * n ..) takes the mean with line k - 1 for k = 1 .. n - 1,
// then with line k + 1 for k = n - 2 .. 0.
static void ForwardPass(float* h, int n)
{
    for (size_t k = 1; k < (size_t)n; k++)
        MeanWith(h + k * n, h + (k - 1) * n, n);
}

static void BackwardPass(float* h, int n)
{
    for (int k = n - 2; k >= 0; k--)
        MeanWith(h + (size_t)k * n, h + (size_t)(k + 1) * n, n);
}

// In-place transpose of the n x n array, a pair of 32 x 32 tiles at a time
// through two local copies. Swapping in place walks 32 rows at once, and at
// 4097 the rows lie 16,388 bytes apart, nearly a multiple of 4 KiB: all 32
// fall in the same few cache sets and evict one another between columns.
// The copies read and write each row's part once, in order.
static void Transpose(float* h, int n)
{
    const size_t S = n;
    const int tile = 32;
    float a[tile][tile], b[tile][tile];
    for (int i0 = 0; i0 < n; i0 += tile)
        for (int j0 = i0; j0 < n; j0 += tile) {
            const int rows = i0 + tile < n ? tile : n - i0; // tile A: rows i0.., columns j0..
            const int columns = j0 + tile < n ? tile : n - j0;
            for (int i = 0; i < rows; i++)
                for (int j = 0; j < columns; j++)
                    a[i][j] = h[(i0 + i) * S + j0 + j];
            for (int j = 0; j < columns; j++)
                for (int i = 0; i < rows; i++)
                    b[j][i] = h[(j0 + j) * S + i0 + i];
            for (int j = 0; j < columns; j++)
                for (int i = 0; i < rows; i++)
                    h[(j0 + j) * S + i0 + i] = a[i][j];
            for (int i = 0; i < rows; i++)
                for (int j = 0; j < columns; j++)
                    h[(i0 + i) * S + j0 + j] = b[j][i];
        }
}

// The four smoothing passes on column-major heights; leaves them row-major
// with the last pass (rows bottom to top) still to do.
static void SmoothAllButLast(float* h, int n)
{
    ForwardPass(h, n);  // columns left to right
    BackwardPass(h, n); // columns right to left
    Transpose(h, n);
    ForwardPass(h, n);  // rows top to bottom
}

bool UsableHeights(const float* h, size_t count)
{
    size_t i = 0;
    bool usable = true;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 limit = _mm_set1_ps(kMaxHeight);
    __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= count; i += 4) // NaN compares false
        all = _mm_and_ps(all, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(h + i), magnitude), limit));
    usable = _mm_movemask_ps(all) == 0xf;
#endif
    for (; i < count; i++)
        usable = usable && std::fabs(h[i]) <= kMaxHeight;
    return usable;
}

// Widens [low, high] to take in a row of finite heights, while the row is
// in cache. Two pairs of accumulators, so a step does not wait for the one
// before it; named, not an array, which GCC would keep in memory.
static void WidenRange(const float* h, int n, float& low, float& high)
{
    int c = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        __m128 lo0 = _mm_set1_ps(low), lo1 = lo0, hi0 = _mm_set1_ps(high), hi1 = hi0;
        for (; c + 8 <= n; c += 8) {
            const __m128 a = _mm_loadu_ps(h + c), b = _mm_loadu_ps(h + c + 4);
            lo0 = _mm_min_ps(lo0, a);
            hi0 = _mm_max_ps(hi0, a);
            lo1 = _mm_min_ps(lo1, b);
            hi1 = _mm_max_ps(hi1, b);
        }
        float l[4], u[4];
        _mm_storeu_ps(l, _mm_min_ps(lo0, lo1));
        _mm_storeu_ps(u, _mm_max_ps(hi0, hi1));
        for (int k = 0; k < 4; k++) {
            low = l[k] < low ? l[k] : low;
            high = u[k] > high ? u[k] : high;
        }
    }
#endif
    for (; c < n; c++) {
        low = h[c] < low ? h[c] : low;
        high = h[c] > high ? h[c] : high;
    }
}

bool Terrain::Generate(float baseHeight, float randScale, float scaleDiv)
{
    return GenerateFromSeed((unsigned int)time(nullptr), baseHeight, randScale, scaleDiv);
}

// The same result as DiamondSquare, Smooth and ComputeNormals in turn. The
// last pass runs from the bottom row up; once row r is final, row r + 1 has
// both its neighbours final, so its normals are computed and the row goes to
// the grid while it is still in cache. A height that is not finite stays so
// through every mean, and the last pass cannot make one or a larger height
// (a mean lies between its two values), so the heights are checked before
// that pass, while the grid is still untouched.
bool Terrain::GenerateFromSeed(unsigned int seed, float baseHeight, float randScale, float scaleDiv)
{
    const int n = size;
    const size_t S = n;
    float* h = scratch.data();
    // Not h[0]: until the rows are generated it holds the last user's value.
    float low = INFINITY, high = -INFINITY;
    auto WriteRow = [&](int r) {
        const float* row = h + r * S;
        NormalRow(r > 0 ? row - S : nullptr, row, r < n - 1 ? row + S : nullptr, n, spacing,
                  grid.data() + r * S);
        WidenRange(row, n, low, high);
    };
    DiamondSquareColumns(h, n, seed, baseHeight, randScale, scaleDiv);
    SmoothAllButLast(h, n);
    if (!UsableHeights(h, S * S))
        return false;
    for (int r = n - 2; r >= 0; r--) {
        MeanWith(h + r * S, h + (r + 1) * S, n); // rows bottom to top
        WriteRow(r + 1);
    }
    WriteRow(0);
    normalsValid = true;
    this->seed = seed;
    dataColumns = dataRows = n; // a generated field is data to the last sample
    std::vector<unsigned char>().swap(outside);
    datum = TerrainDatum{}; // no longer an import's
    Changed();
    rangeLow = low;
    rangeHigh = high;
    rangeRevision = heightsRevision;
    return true;
}

void Terrain::DiamondSquare(unsigned int seed, float baseHeight, float randScale, float scaleDiv)
{
    const int n = size;
    const size_t S = n;
    DiamondSquareColumns(scratch.data(), n, seed, baseHeight, randScale, scaleDiv);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            grid[r * S + c].height = scratch[c * S + r];
    normalsValid = false;
    dataColumns = dataRows = n;
    std::vector<unsigned char>().swap(outside);
    Changed();
}

void Terrain::Smooth()
{
    const int n = size;
    const size_t S = n;
    for (int c = 0; c < n; c++)
        for (int r = 0; r < n; r++)
            scratch[c * S + r] = grid[r * S + c].height;
    SmoothAllButLast(scratch.data(), n);
    BackwardPass(scratch.data(), n); // rows bottom to top
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            grid[r * S + c].height = scratch[r * S + c];
    normalsValid = false;
    Changed();
}
