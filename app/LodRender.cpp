// DrawLodTerrain: terrain.lod 1. The chunks the view asks for (SelectChunks,
// terrain/ChunkLod.h) are drawn from one static vertex buffer that holds every
// cache slot, with the one index strip every chunk shares, in a single call:
// under a software renderer each draw call costs as much as a few hundred
// triangles, and a frame draws hundreds of chunks. A chunk the view asks for
// and the cache lacks is built in that frame while the frame's budget lasts;
// until it is, its parent stands in, so a frame never waits for detail.
//
// The chunk tree (seconds at 4097) is built on a worker thread whenever the
// terrain changed; until it arrives the frame draws the quadtree, and then
// the root chunk, the rest on demand. Where the context lacks
// glMultiDrawElementsBaseVertex the chunks are drawn one call each, the
// vertex pointers moved to each one's slot: the same pixels, more calls.
// SelectLodChunks does the same choosing and building for the shader path
// (SceneFrame.cpp), which draws the chunks itself.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <chrono>
#include <cstddef>

static double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static void UploadChunk(LodMesh& lod, const Terrain& terrain, int node, int slot)
{
    BuildChunkMesh(terrain, lod.tree, node, lod.scratch.data());
    const GLsizeiptr bytes = (GLsizeiptr)(kChunkVertices * sizeof(MeshVertex));
    glBindBuffer(GL_ARRAY_BUFFER, lod.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)slot * bytes, bytes, lod.scratch.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Once the tree of this terrain has arrived: the buffers and the root chunk.
static void PrepareLod(LodMesh& lod, const Terrain& terrain)
{
    if (lod.indexBuffer == 0) {
        std::vector<unsigned short> indices;
        ChunkIndices(indices);
        glGenBuffers(1, &lod.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lod.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(unsigned short)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        lod.indexCount = (GLsizei)indices.size();
    }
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
    lod.revision = terrain.revision;
}

// Whether the chunks of the terrain as it is now can be drawn: starts
// building its tree when it changed, and takes the tree once built.
static bool LodReady(LodMesh& lod, const Terrain& terrain)
{
    if (lod.prepared && lod.revision == terrain.revision)
        return true;
    if (!lod.builder.Building(terrain.revision))
        lod.builder.Start(terrain, terrain.revision);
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
        lod.counts.push_back(lod.indexCount);
        lod.offsets.push_back(nullptr);
        lod.baseVertex.push_back(lod.cache.nodeSlot[(size_t)node] * kChunkVertices);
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
        SetVertexPointers((size_t)lod.cache.nodeSlot[(size_t)node] * slotBytes);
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
