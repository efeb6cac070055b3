// Adaptive mesh activation: marks the samples of the quadtree mesh.
//
//   Activate         marks a block, descends into children that need detail,
//                    spreads to same-size neighbours whose shared edge gained
//                    a midpoint; on an explicit work stack
//   NeedsRefinement  the test applied to each child
//
// Neighbour chains on a rough field run tens of thousands of blocks deep, so
// they do not nest on the call stack. `ActivateRun` handles one block size:
// a block's children (half the size) are a plain call, at most nine deep
// (sizes 512 down to 2) however rough the field; a call rather than a frame
// because its return is predicted, where resuming a popped frame is not (a
// frame for children too measured 15% slower). A same-size neighbour is
// entered after pushing a frame that says which neighbour test comes next,
// and that frame is resumed when the neighbour's own work is done. The right
// neighbour is the last step, so it takes over without a frame. Every step
// therefore happens in exactly the order of the plainly recursive rules. A
// block is never on the stack twice (a neighbour is entered only while its
// centre is unmarked, and no larger block is entered inside a smaller one's
// work), so the stack holds at most one frame per quadtree block (87,381).
#include "terrain/Terrain.h"

#include <cmath>
#include <vector>

namespace {

// The neighbour tests of a block, in order; the right one is the last.
enum NeighbourStep : short { kAbove, kBelow, kLeft, kRight };

struct NeighbourFrame {
    short x, z;
    short next; // the NeighbourStep to resume with
};

// A compact copy of the samples for one Activate: heights (in `scratch`) and
// marks (a byte each), both row-major with stride kGridStride. Together
// 1.3 MB, they fit in cache where the 20-byte samples (5 MB) do not; the
// copy and the write-back cost less than the misses they save.
struct ActivateWork {
    const float* height;
    unsigned char* mark;
    int last; // size - 1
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
// `mid` (z + s / 2) and `bottom` (z + s) of the compact copy.
static inline bool NeedsRefinementAt(const float* h, const unsigned char* m, int top, int mid,
                                     int bottom, int x, int s)
{
    const int d = s / 2;
    const bool midpointActive = m[top + x + d] | m[bottom + x + d] | m[mid + x] | m[mid + x + s];
    return midpointActive |
           CentreOff(h[top + x], h[top + x + s], h[bottom + x], h[bottom + x + s], h[mid + x + d]);
}

bool Terrain::NeedsRefinement(int x, int z, int s) const
{
    const int d = s / 2;
    const TerrainVertex* top = grid + z * kGridStride;
    const TerrainVertex* mid = top + d * kGridStride;
    const TerrainVertex* bottom = top + s * kGridStride;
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

// All heights are read before any mark is written: a byte store could alias
// them, and the compiler would otherwise load everything again after each.
static void MarkBlock(const ActivateWork& w, int x, int top, int mid, int bottom, int s)
{
    const int h = s / 2;
    const float* height = w.height;
    const float topLeft = height[top + x], topRight = height[top + x + s];
    const float bottomLeft = height[bottom + x], bottomRight = height[bottom + x + s];
    const bool topBends = Bends(topLeft, topRight, height[top + x + h]);
    const bool bottomBends = Bends(bottomLeft, bottomRight, height[bottom + x + h]);
    const bool leftBends = Bends(topLeft, bottomLeft, height[mid + x]);
    const bool rightBends = Bends(topRight, bottomRight, height[mid + x + s]);
    unsigned char* m = w.mark;
    m[top + x] = m[top + x + s] = m[bottom + x] = m[bottom + x + s] = 1;
    m[mid + x + h] = 1;
    m[top + x + h] |= (unsigned char)topBends;
    m[bottom + x + h] |= (unsigned char)bottomBends;
    m[mid + x] |= (unsigned char)leftBends;
    m[mid + x + s] |= (unsigned char)rightBends;
}

// Bit k set: block (x, z, s) spreads to neighbour k (above, below, left,
// right) as the marks stand now; `top`, `mid`, `bottom` are the offsets of
// rows z, z + s / 2, z + s. Bits below `from` are left clear. A neighbour
// outside the grid has its centre read at the block's own (valid) centre;
// the range test discards it.
static unsigned NeighbourMask(const ActivateWork& w, int x, int z, int s, int top, int mid,
                              int bottom, unsigned from)
{
    const int h = s / 2, S = kGridStride;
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
    const int h = s / 2, S = kGridStride;
    for (;;) {
        MarkBlock(w, x, z * S, (z + h) * S, (z + s) * S, s);
        if (s > 3) {
            const int q = h / 2;
            const int r0 = z * S, r1 = (z + q) * S, r2 = (z + h) * S, r3 = (z + h + q) * S;
            const int r4 = (z + s) * S;
            if (NeedsRefinementAt(w.height, w.mark, r0, r1, r2, x, h))
                ActivateRun(w, x, z, h);
            if (NeedsRefinementAt(w.height, w.mark, r0, r1, r2, x + h, h))
                ActivateRun(w, x + h, z, h);
            if (NeedsRefinementAt(w.height, w.mark, r2, r3, r4, x, h))
                ActivateRun(w, x, z + h, h);
            if (NeedsRefinementAt(w.height, w.mark, r2, r3, r4, x + h, h))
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
void Terrain::Activate(int x, int z, int s)
{
    const int count = size * kGridStride;
    std::vector<unsigned char> marks((size_t)count);
    for (int i = 0; i < count; i++) {
        scratch[i] = grid[i].height;
        marks[i] = grid[i].active;
    }
    ActivateWork work;
    work.height = scratch;
    work.mark = marks.data();
    work.last = size - 1;
    work.frames.reserve(256);
    ActivateRun(work, x, z, s);
    activatePeakFrames = work.peak;
    for (int i = 0; i < count; i++)
        grid[i].active |= marks[i];
}
