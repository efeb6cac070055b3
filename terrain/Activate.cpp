// Adaptive mesh activation: marks the samples of the quadtree mesh.
//
//   Activate         marks a block, descends into children that need detail,
//                    spreads to same-size neighbours whose shared edge gained
//                    a midpoint; on an explicit work stack
//   NeedsRefinement  the test applied to each child
//
// One Activate works on compact copies: the marks (a byte per sample) and
// flags that hold, for every edge midpoint and block centre, the outcome of
// its height test. Blocks are activated again and again (the root activation
// at the defaults makes 47,000 activations of 20,000 blocks), so the height
// tests are taken once each, in bulk, and the activations only move marks.
// The marks are OR-ed back into the grid at the end.
//
// Neighbour chains on a rough field run tens of thousands of blocks deep, so
// they do not nest on the call stack. `ActivateRun` handles one block size:
// a block's children (half the size) are a plain call, at most twelve deep
// (sizes 4096 down to 2) however rough the field; a call rather than a frame
// because its return is predicted, where resuming a popped frame is not (a
// frame for children too measured 15% slower). A same-size neighbour is
// entered after pushing a frame that says which neighbour test comes next,
// and that frame is resumed when the neighbour's own work is done. The right
// neighbour is the last step, so it takes over without a frame. Every step
// therefore happens in exactly the order of the plainly recursive rules. A
// block is never on the stack twice (a neighbour is entered only while its
// centre is unmarked, and no larger block is entered inside a smaller one's
// work), so the stack holds at most one frame per quadtree block (87,381 at
// 513, 5.6 million at 4097).
#include "terrain/Terrain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The neighbour tests of a block, in order; the right one is the last.
enum NeighbourStep : short { kAbove, kBelow, kLeft, kRight };

struct NeighbourFrame {
    short x, z;
    short next; // the NeighbourStep to resume with
};

// What the heights say about a sample, worked out once per Activate, in bulk
// (blocks are activated again and again, and their tests taken each time). A
// sample is the midpoint of at most one edge along a row, of at most one
// along a column, and the centre of at most one block, so a byte holds it.
enum SampleFlag : unsigned char {
    kBendsAcross = 1, // midpoint of an edge along a row, more than 0.5 off its ends' mean
    kBendsDown = 2,   // the same for an edge along a column
    kCentreOff = 4,   // centre of a block, 0.05 or more off its corners' mean
};

// The work of one Activate: flags and marks, a byte per sample each,
// row-major with stride size. They fit in cache where the 20-byte samples
// (5 MB at 513) do not.
struct ActivateWork {
    const unsigned char* flag;
    unsigned char* mark;
    int last; // size - 1
    int stride; // size
    std::vector<NeighbourFrame> frames;
    int peak = 0;
};

} // namespace

// The height half of the refinement test: the centre lies more than 0.05
// from the mean of the corners. The corner sum is taken in float, one
// partial sum after another. The difference is taken in float too: sum *
// 0.25f is the exact quarter of the sum (or, below 2^-124, too small to move
// the difference), so it equals the double difference rounded to float; and
// |difference| > 0.05 (the double) holds for a float exactly when it is >=
// 0.05f, the least float above 0.05.
static inline bool CentreOff(float topLeft, float topRight, float bottomLeft, float bottomRight,
                             float centre)
{
    float sum = 0.0f;
    sum += topLeft;
    sum += topRight;
    sum += bottomLeft;
    sum += bottomRight;
    return std::fabs(sum * 0.25f - centre) >= 0.05f;
}

// The refinement test of block (x, z, s) on rows starting at `top` (row z),
// `mid` (z + s / 2) and `bottom` (z + s).
static inline bool NeedsRefinementAt(const ActivateWork& w, int top, int mid, int bottom, int x, int s)
{
    const int d = s / 2;
    const unsigned char* m = w.mark;
    const bool midpointActive = m[top + x + d] | m[bottom + x + d] | m[mid + x] | m[mid + x + s];
    return midpointActive | ((w.flag[mid + x + d] & kCentreOff) != 0);
}

bool Terrain::NeedsRefinement(int x, int z, int s) const
{
    const int d = s / 2;
    const TerrainVertex* top = grid.data() + (size_t)z * size;
    const TerrainVertex* mid = top + (size_t)d * size;
    const TerrainVertex* bottom = top + (size_t)s * size;
    if (top[x + d].active || bottom[x + d].active || mid[x].active || mid[x + s].active)
        return true;
    return CentreOff(top[x].height, top[x + s].height, bottom[x].height, bottom[x + s].height,
                     mid[x + d].height);
}

// A midpoint is needed when it lies more than 0.5 from the mean of its
// edge's ends.
static inline bool Bends(float end0, float end1, float midpoint)
{
    const float mean = (float)(((double)end0 + end1) * 0.5);
    return std::fabs(mean - midpoint) > 0.5f;
}

static void MarkBlock(const ActivateWork& w, int x, int top, int mid, int bottom, int s)
{
    const int h = s / 2;
    const unsigned char* f = w.flag;
    unsigned char* m = w.mark;
    m[top + x] = m[top + x + s] = m[bottom + x] = m[bottom + x + s] = 1;
    m[mid + x + h] = 1;
    m[top + x + h] |= f[top + x + h] & kBendsAcross;
    m[bottom + x + h] |= f[bottom + x + h] & kBendsAcross;
    m[mid + x] |= (f[mid + x] & kBendsDown) >> 1;
    m[mid + x + s] |= (f[mid + x + s] & kBendsDown) >> 1;
}

// The flags of block size s (half h) on rows z (edges along the row) and
// z + h (edges down, centres), one sample at a time.
static void FlagRows(const float* height, unsigned char* flag, int z, int s, int last)
{
    const int h = s / 2, S = last + 1;
    const float* top = height + z * S;
    unsigned char* flagTop = flag + z * S;
    for (int x = 0; x + s <= last; x += s)
        flagTop[x + h] |= Bends(top[x], top[x + s], top[x + h]) ? kBendsAcross : 0;
    if (z + s > last)
        return;
    const float* mid = top + h * S;
    const float* bottom = top + s * S;
    unsigned char* flagMid = flag + (z + h) * S;
    for (int x = 0; x <= last; x += s)
        flagMid[x] |= Bends(top[x], bottom[x], mid[x]) ? kBendsDown : 0;
    for (int x = 0; x + s <= last; x += s)
        flagMid[x + h] |=
            CentreOff(top[x], top[x + s], bottom[x], bottom[x + s], mid[x + h]) ? kCentreOff : 0;
}

#if defined(__SSE2__)
// Bends and CentreOff for four lanes, the same arithmetic, as lane masks.
static inline __m128 Bends4(__m128 end0, __m128 end1, __m128 midpoint)
{
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d low = _mm_mul_pd(_mm_add_pd(_mm_cvtps_pd(end0), _mm_cvtps_pd(end1)), half);
    const __m128d high = _mm_mul_pd(
        _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(end0, end0)), _mm_cvtps_pd(_mm_movehl_ps(end1, end1))), half);
    const __m128 mean = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    return _mm_cmpgt_ps(_mm_and_ps(_mm_sub_ps(mean, midpoint), magnitude), _mm_set1_ps(0.5f));
}

static inline __m128 CentreOff4(__m128 topLeft, __m128 topRight, __m128 bottomLeft,
                                __m128 bottomRight, __m128 centre)
{
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), topLeft);
    sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(sum, topRight), bottomLeft), bottomRight);
    const __m128 difference = _mm_sub_ps(_mm_mul_ps(sum, _mm_set1_ps(0.25f)), centre);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    return _mm_cmpge_ps(_mm_and_ps(difference, magnitude), _mm_set1_ps(0.05f));
}

// Sixteen lane masks as sixteen bytes of 0 or 0xff.
static inline __m128i Bytes16(const __m128 m[4])
{
    const __m128i low = _mm_packs_epi32(_mm_castps_si128(m[0]), _mm_castps_si128(m[1]));
    const __m128i high = _mm_packs_epi32(_mm_castps_si128(m[2]), _mm_castps_si128(m[3]));
    return _mm_packs_epi16(low, high);
}

// The size-2 flags, the bulk of the work, for columns c .. c + 15 (c odd) of
// rows z (edges along the row at odd columns) and z + 1 (edges down at even
// columns, centres at odd ones). Those are the only flags these bytes hold
// for size 2, and nothing else has been written yet, so whole bytes are
// stored.
static void FlagSize2Chunk(const float* top, const float* mid, const float* bottom,
                           unsigned char* flagTop, unsigned char* flagMid, int c)
{
    // Lane j is column c + j: odd columns in the even lanes.
    const __m128i oddColumns = _mm_set1_epi16(0x00ff), evenColumns = _mm_set1_epi16((short)0xff00);
    __m128 m[4];
    for (int j = 0; j < 4; j++) {
        const int k = c + 4 * j;
        m[j] = Bends4(_mm_loadu_ps(top + k - 1), _mm_loadu_ps(top + k + 1), _mm_loadu_ps(top + k));
    }
    const __m128i across = _mm_and_si128(Bytes16(m), _mm_and_si128(oddColumns, _mm_set1_epi8(kBendsAcross)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flagTop + c), across);
    if (!mid)
        return;
    __m128 centre[4];
    for (int j = 0; j < 4; j++) {
        const int k = c + 4 * j;
        m[j] = Bends4(_mm_loadu_ps(top + k), _mm_loadu_ps(bottom + k), _mm_loadu_ps(mid + k));
        centre[j] = CentreOff4(_mm_loadu_ps(top + k - 1), _mm_loadu_ps(top + k + 1),
                               _mm_loadu_ps(bottom + k - 1), _mm_loadu_ps(bottom + k + 1),
                               _mm_loadu_ps(mid + k));
    }
    const __m128i down = _mm_and_si128(Bytes16(m), _mm_and_si128(evenColumns, _mm_set1_epi8(kBendsDown)));
    const __m128i off = _mm_and_si128(Bytes16(centre), _mm_and_si128(oddColumns, _mm_set1_epi8(kCentreOff)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flagMid + c), _mm_or_si128(down, off));
}
#endif

// The flags of every edge midpoint and block centre of every block size, in
// `flag`, which is all zero on entry.
static void ComputeFlags(const float* height, int n, unsigned char* flag)
{
    const int last = n - 1, S = n;
    int firstSize = 2;
#if defined(__SSE2__)
    firstSize = 4;
    for (int z = 0; z <= last; z += 2) {
        const float* top = height + z * S;
        const bool inside = z + 2 <= last;
        int c = 1;
        for (; c + 16 <= last; c += 16)
            FlagSize2Chunk(top, inside ? top + S : nullptr, inside ? top + 2 * S : nullptr,
                           flag + z * S, flag + (z + 1) * S, c);
        // The columns left over, and columns 0 and last, one at a time.
        const int from = c;
        unsigned char* flagTop = flag + z * S;
        for (c = from; c < last; c += 2)
            flagTop[c] = Bends(top[c - 1], top[c + 1], top[c]) ? kBendsAcross : 0;
        if (!inside)
            continue;
        const float* mid = top + S;
        const float* bottom = top + 2 * S;
        unsigned char* flagMid = flag + (z + 1) * S;
        for (c = from - 1; c <= last; c += 2)
            flagMid[c] = Bends(top[c], bottom[c], mid[c]) ? kBendsDown : 0;
        flagMid[0] = Bends(top[0], bottom[0], mid[0]) ? kBendsDown : 0;
        for (c = from; c < last; c += 2)
            flagMid[c] =
                CentreOff(top[c - 1], top[c + 1], bottom[c - 1], bottom[c + 1], mid[c]) ? kCentreOff : 0;
    }
#endif
    for (int s = firstSize; s <= last; s *= 2)
        for (int z = 0; z <= last; z += s)
            FlagRows(height, flag, z, s, last);
}

// Bit k set: block (x, z, s) spreads to neighbour k (above, below, left,
// right) as the marks stand now; `top`, `mid`, `bottom` are the offsets of
// rows z, z + s / 2, z + s. Bits below `from` are left clear. A neighbour
// outside the grid has its centre read at the block's own (valid) centre;
// the range test discards it.
static unsigned NeighbourMask(const ActivateWork& w, int x, int z, int s, int top, int mid,
                              int bottom, unsigned from)
{
    const int h = s / 2, S = w.stride;
    const unsigned char* m = w.mark;
    const int centre = mid + x + h;
    const bool hasAbove = z - s >= 0, hasBelow = z + s < w.last;
    const bool hasLeft = x - s >= 0, hasRight = x + s < w.last;
    const unsigned above = m[top + x + h] & hasAbove & !m[hasAbove ? centre - s * S : centre];
    const unsigned below = m[bottom + x + h] & hasBelow & !m[hasBelow ? centre + s * S : centre];
    const unsigned left = m[mid + x] & hasLeft & !m[hasLeft ? centre - s : centre];
    const unsigned right = m[mid + x + s] & hasRight & !m[hasRight ? centre + s : centre];
    return (above | below << 1 | left << 2 | right << 3) & (~0u << from);
}

// Activates block (x, z, s) and every same-size block its neighbour chain
// reaches, each with its children. Each test is taken only after the
// activation before it has finished: the neighbour mask is taken again on
// resuming, since the neighbour's work has added marks.
static void ActivateRun(ActivateWork& w, int x, int z, int s)
{
    const size_t base = w.frames.size();
    const int h = s / 2, S = w.stride;
    for (;;) {
        MarkBlock(w, x, z * S, (z + h) * S, (z + s) * S, s);
        if (s > 3) {
            const int q = h / 2;
            const int r0 = z * S, r1 = (z + q) * S, r2 = (z + h) * S, r3 = (z + h + q) * S;
            const int r4 = (z + s) * S;
            if (NeedsRefinementAt(w, r0, r1, r2, x, h))
                ActivateRun(w, x, z, h);
            if (NeedsRefinementAt(w, r0, r1, r2, x + h, h))
                ActivateRun(w, x + h, z, h);
            if (NeedsRefinementAt(w, r2, r3, r4, x, h))
                ActivateRun(w, x, z + h, h);
            if (NeedsRefinementAt(w, r2, r3, r4, x + h, h))
                ActivateRun(w, x + h, z + h, h);
        }
        // Enter the first neighbour that spreads, after a frame that resumes
        // with the tests after it; the right one, last, needs no frame. With
        // none left, resume the frame below, or return at this run's base.
        unsigned from = kAbove;
        for (;;) {
            const unsigned mask = NeighbourMask(w, x, z, s, z * S, (z + h) * S, (z + s) * S, from);
            if (mask != 0) {
                const unsigned k = __builtin_ctz(mask);
                if (k != kRight) {
                    w.frames.push_back(NeighbourFrame{(short)x, (short)z, (short)(k + 1)});
                    if ((int)w.frames.size() > w.peak)
                        w.peak = (int)w.frames.size();
                }
                x += k == kLeft ? -s : (k == kRight ? s : 0);
                z += k == kAbove ? -s : (k == kBelow ? s : 0);
                break;
            }
            if (w.frames.size() == base)
                return;
            const NeighbourFrame f = w.frames.back();
            w.frames.pop_back();
            x = f.x, z = f.z, from = (unsigned)f.next;
        }
    }
}

// Marks only ever get set, so OR-ing the copy's marks back gives the grid
// exactly the marks that activation on the grid itself would leave.
// The tests see the samples outside an irregular survey far below the
// data, so that the mesh reaches its finest cells along the outline: a
// coarse triangle across it is not drawn (it touches a sample outside), and
// would leave a notch in the data.
static void OutlineAsCliff(const Terrain& t, float* heights)
{
    const size_t count = t.grid.size();
    float low = INFINITY;
    for (size_t i = 0; i < count; i++)
        if (!t.outside[i])
            low = std::min(low, heights[i]);
    if (!(low < INFINITY))
        return;
    const float below = low - std::max(1000.0f, std::fabs(low) * 0.01f);
    for (size_t i = 0; i < count; i++)
        if (t.outside[i])
            heights[i] = below;
}

void Terrain::Activate(int x, int z, int s)
{
    // The flags hold the tests of quadtree blocks, which are aligned to their
    // size; so are all the blocks reached from one.
    assert(s >= 2 && (s & (s - 1)) == 0 && x % s == 0 && z % s == 0 && x >= 0 && z >= 0 &&
           x + s < size && z + s < size);
    const int count = size * size;
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[2 * (size_t)count]);
    unsigned char* marks = bytes.get();
    unsigned char* flags = marks + count;
    for (int i = 0; i < count; i++) {
        scratch[i] = grid[i].height;
        marks[i] = grid[i].active;
    }
    if (!outside.empty())
        OutlineAsCliff(*this, scratch.data());
    std::memset(flags, 0, (size_t)count);
    ComputeFlags(scratch.data(), size, flags);
    ActivateWork work;
    work.flag = flags;
    work.mark = marks;
    work.last = size - 1;
    work.stride = size;
    work.frames.reserve(256);
    ActivateRun(work, x, z, s);
    activatePeakFrames = work.peak;
    for (int i = 0; i < count; i++)
        grid[i].active |= marks[i];
    ChangedKeepingHeights();
}
