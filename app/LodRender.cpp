// DrawLodTerrain: terrain.lod 1. The chunks the view asks for (SelectChunks,
// terrain/ChunkLod.h) are drawn from one static vertex buffer that holds every
// cache slot, with the one index strip every chunk shares, in a single call:
// under a software renderer each draw call costs as much as a few hundred
// triangles, and a frame draws hundreds of chunks. A chunk the view asks for
// and the cache lacks is built in that frame while the frame's budget lasts;
// until it is, its parent stands in, so a frame never waits for detail.
//
// The chunk tree (seconds at 4097) is built on a worker thread whenever the
// terrain's heights changed; until it arrives the frame draws the quadtree, and then
// the root chunk, the rest on demand. Where the context lacks
// glMultiDrawElementsBaseVertex the chunks are drawn one call each, the
// vertex pointers moved to each one's slot: the same pixels, more calls.
// Where an irregular survey's outline passes, each chunk is drawn with a
// strip of its own that leaves out the cells outside the survey.
// SelectLodChunks does the same choosing and building for the shader path
// (SceneFrame.cpp), which draws the chunks itself.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <chrono>
#include <cstddef>

static double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where a slot's own strip starts in the index buffer, in bytes.
static size_t OwnStripOffset(const LodMesh& lod, int slot)
{
    return (size_t)(1 + slot) * (size_t)lod.indexCount * sizeof(unsigned short);
}

static void UploadChunk(LodMesh& lod, const Terrain& terrain, int node, int slot)
{
    BuildChunkMesh(terrain, lod.tree, node, lod.scratch.data());
    const GLsizeiptr bytes = (GLsizeiptr)(kChunkVertices * sizeof(MeshVertex));
    glBindBuffer(GL_ARRAY_BUFFER, lod.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)slot * bytes, bytes, lod.scratch.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (lod.ownStrips == 0)
        return;
    ChunkIndicesInData(terrain, lod.tree, node, lod.stripScratch);
    lod.slotIndices[(size_t)slot] = (GLsizei)lod.stripScratch.size();
    std::copy(lod.stripScratch.begin(), lod.stripScratch.end(), lod.slotStrips.begin() + (size_t)slot * lod.indexCount);
    lod.stripRevision++;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lod.indexBuffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, (GLintptr)OwnStripOffset(lod, slot),
                    (GLsizeiptr)(lod.stripScratch.size() * sizeof(unsigned short)), lod.stripScratch.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The index buffer: the shared strip, and after it a strip for each slot
// when the terrain has a survey's outline (about 2 MB at 4096 slots).
static void PrepareIndices(LodMesh& lod, const Terrain& terrain)
{
    const int ownStrips = terrain.outside.empty() ? 0 : lod.cacheSlots;
    if (lod.indexBuffer != 0 && lod.ownStrips == ownStrips)
        return;
    std::vector<unsigned short> indices;
    ChunkIndices(indices);
    lod.indexCount = (GLsizei)indices.size();
    if (lod.indexBuffer == 0)
        glGenBuffers(1, &lod.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lod.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)((1 + (size_t)ownStrips) * indices.size() * sizeof(unsigned short)),
                 nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)(indices.size() * sizeof(unsigned short)), indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    lod.ownStrips = ownStrips;
    lod.slotIndices.assign((size_t)ownStrips, 0);
    std::vector<unsigned short>().swap(lod.slotStrips);
    lod.slotStrips.resize((size_t)ownStrips * indices.size());
    lod.stripRevision++;
    lod.stripScratch.reserve(indices.size());
}

// Once the tree of this terrain has arrived: the buffers and the root chunk.
static void PrepareLod(LodMesh& lod, const Terrain& terrain)
{
    PrepareIndices(lod, terrain);
    if (lod.vertexBuffer == 0 || lod.bufferSlots != lod.cacheSlots) {
        if (lod.vertexBuffer == 0)
            glGenBuffers(1, &lod.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, lod.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)lod.cacheSlots * kChunkVertices * (GLsizeiptr)sizeof(MeshVertex),
                     nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        lod.bufferSlots = lod.cacheSlots;
    }
    lod.scratch.resize((size_t)kChunkVertices);
    lod.cache.Reset((int)lod.tree.nodes.size(), lod.cacheSlots);
    UploadChunk(lod, terrain, 0, lod.cache.Acquire(0));
    lod.prepared = true;
    lod.heightsRevision = terrain.heightsRevision;
    lod.appearanceRevision = terrain.appearanceRevision;
}

// New colours on the same heights: the tree stands, and every chunk the
// cache holds is built again in its slot, so the picture changes colour at
// once and keeps its detail.
static void RecolourChunks(LodMesh& lod, const Terrain& terrain)
{
    for (int slot = 0; slot < lod.cache.capacity; slot++)
        if (lod.cache.slotNode[(size_t)slot] >= 0)
            UploadChunk(lod, terrain, lod.cache.slotNode[(size_t)slot], slot);
    lod.appearanceRevision = terrain.appearanceRevision;
}

// Whether the chunks of the terrain as it is now can be drawn: starts
// building its tree when its heights changed, and takes the tree once built.
// Marks and colours leave the tree alone.
static bool LodReady(LodMesh& lod, const Terrain& terrain)
{
    if (lod.prepared && lod.heightsRevision == terrain.heightsRevision) {
        if (lod.appearanceRevision != terrain.appearanceRevision)
            RecolourChunks(lod, terrain);
        return true;
    }
    if (!lod.builder.Building(terrain.heightsRevision))
        lod.builder.Start(terrain, terrain.heightsRevision);
    if (!lod.builder.Take(lod.tree))
        return false;
    PrepareLod(lod, terrain);
    return true;
}

// The bound vertex buffer's vertices from byte `first` on.
static void SetVertexPointers(size_t first)
{
    const GLsizei stride = sizeof(MeshVertex);
    glNormalPointer(GL_FLOAT, stride, (const void*)(first + offsetof(MeshVertex, nx)));
    glColorPointer(3, GL_FLOAT, stride, (const void*)(first + offsetof(MeshVertex, r)));
    glVertexPointer(3, GL_FLOAT, stride, (const void*)(first + offsetof(MeshVertex, x)));
}

// Every chunk of the selection in one call, each from its slot's first vertex.
static void DrawChunksBaseVertex(LodMesh& lod)
{
    lod.counts.clear();
    lod.offsets.clear();
    lod.baseVertex.clear();
    for (int node : lod.selection.draw) {
        const int slot = lod.cache.nodeSlot[(size_t)node];
        const GLsizei count = lod.ownStrips ? lod.slotIndices[(size_t)slot] : lod.indexCount;
        if (count == 0)
            continue; // wholly outside a survey (llvmpipe drew nothing of a list that began so)
        lod.counts.push_back(count);
        lod.offsets.push_back(lod.ownStrips ? (const void*)OwnStripOffset(lod, slot) : nullptr);
        lod.baseVertex.push_back(slot * kChunkVertices);
    }
    SetVertexPointers(0);
    glMultiDrawElementsBaseVertex(GL_TRIANGLE_STRIP, lod.counts.data(), GL_UNSIGNED_SHORT,
                                  lod.offsets.data(), (GLsizei)lod.counts.size(), lod.baseVertex.data());
}

// The same with OpenGL 1.5 alone: a call per chunk, the pointers at its slot.
static void DrawChunksOneByOne(const LodMesh& lod)
{
    const size_t slotBytes = (size_t)kChunkVertices * sizeof(MeshVertex);
    for (int node : lod.selection.draw) {
        const int slot = lod.cache.nodeSlot[(size_t)node];
        SetVertexPointers((size_t)slot * slotBytes);
        if (lod.ownStrips)
            glDrawElements(GL_TRIANGLE_STRIP, lod.slotIndices[(size_t)slot], GL_UNSIGNED_SHORT,
                           (const void*)OwnStripOffset(lod, slot));
        else
            glDrawElements(GL_TRIANGLE_STRIP, lod.indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
}

// Builds wanted chunks, coarsest first, until the budget is spent (at least
// one a frame, so detail always arrives).
static void BuildWanted(LodMesh& lod, const Terrain& terrain)
{
    lod.built = 0;
    const double end = Seconds() + lod.buildBudgetMs * 1e-3;
    for (int node : lod.selection.wanted) {
        if (lod.built > 0 && Seconds() >= end)
            break;
        if (lod.cache.built[(size_t)node])
            continue;
        const int slot = lod.cache.Acquire(node);
        if (slot < 0)
            break; // every slot holds a chunk this frame draws
        UploadChunk(lod, terrain, node, slot);
        lod.built++;
    }
}

void Application::DrawLodTerrain()
{
    lod.waiting = !LodReady(lod, terrain);
    if (lod.waiting && lod.builder.TakeFailure())
        console.PrintError("Error: the chunk tree of the %d x %d terrain could not be built "
                           "(memory or a thread refused); the quadtree is drawn.",
                           terrain.size, terrain.size);
    if (lod.waiting) {
        // The tree is still being built: the quadtree stands in. The view
        // wants the root chunk, which comes with the tree.
        ReplayQuadMesh();
        lod.selection.draw.clear();
        lod.selection.wanted.assign(1, 0);
        lod.built = 0;
        lod.triangles = quadMesh.triangles;
        lod.vertices = quadMesh.vertices;
        return;
    }

    float modelview[16], projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const LodView view = MakeLodView(modelview, projection, viewport[2], *pixelError);
    SelectChunks(lod.tree, view, lod.cache.built.data(), lod.selection);
    lod.cache.Touch(lod.selection.draw);
    BuildWanted(lod, terrain);

    glBindBuffer(GL_ARRAY_BUFFER, lod.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lod.indexBuffer);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (gl.baseVertex)
        DrawChunksBaseVertex(lod);
    else
        DrawChunksOneByOne(lod);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    const int chunks = (int)lod.selection.draw.size();
    lod.triangles = chunks * ChunkTriangles();
    lod.vertices = chunks * kChunkVertices;
}

bool Application::SelectLodChunks(const float modelview[16], const float projection[16], int viewportWidth)
{
    lod.waiting = !LodReady(lod, terrain);
    if (lod.waiting) {
        RefreshQuadMesh();
        lod.selection.draw.clear();
        lod.selection.wanted.assign(1, 0);
        lod.built = 0;
        lod.triangles = quadMesh.triangles;
        lod.vertices = quadMesh.vertices;
        return false;
    }
    const LodView view = MakeLodView(modelview, projection, viewportWidth, *pixelError);
    SelectChunks(lod.tree, view, lod.cache.built.data(), lod.selection);
    lod.cache.Touch(lod.selection.draw);
    BuildWanted(lod, terrain);
    const int chunks = (int)lod.selection.draw.size();
    lod.triangles = chunks * ChunkTriangles();
    lod.vertices = chunks * kChunkVertices;
    return true;
}
