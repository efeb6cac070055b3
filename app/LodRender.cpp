// DrawLodTerrain: terrain.lod 1. The chunks the view asks for (SelectChunks,
// terrain/ChunkLod.h) are drawn from one static vertex buffer that holds every
// cache slot, with the one index strip every chunk shares, in a single call:
// under a software renderer each draw call costs as much as a few hundred
// triangles, and a frame draws hundreds of chunks. A chunk the view asks for
// and the cache lacks is built in that frame while the frame's budget lasts;
// until it is, its parent stands in, so a frame never waits for detail.
//
// Preparing (once per change of the terrain) builds the chunk tree and the
// root chunk; everything else is built on demand.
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

static void PrepareLod(LodMesh& lod, const Terrain& terrain)
{
    BuildChunkTree(terrain, lod.tree);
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
    if (!lod.prepared || lod.revision != terrain.revision)
        PrepareLod(lod, terrain);

    float modelview[16], projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const LodView view = MakeLodView(modelview, projection, viewport[2], *pixelError);
    SelectChunks(lod.tree, view, lod.cache.built.data(), lod.selection);
    lod.cache.Touch(lod.selection.draw);
    BuildWanted(lod, terrain);

    lod.counts.clear();
    lod.offsets.clear();
    lod.baseVertex.clear();
    for (int node : lod.selection.draw) {
        lod.counts.push_back(lod.indexCount);
        lod.offsets.push_back(nullptr);
        lod.baseVertex.push_back(lod.cache.nodeSlot[(size_t)node] * kChunkVertices);
    }
    const GLsizei stride = sizeof(MeshVertex);
    glBindBuffer(GL_ARRAY_BUFFER, lod.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lod.indexBuffer);
    glNormalPointer(GL_FLOAT, stride, (const void*)offsetof(MeshVertex, nx));
    glColorPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, r));
    glVertexPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, x));
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glMultiDrawElementsBaseVertex(GL_TRIANGLE_STRIP, lod.counts.data(), GL_UNSIGNED_SHORT,
                                  lod.offsets.data(), (GLsizei)lod.counts.size(), lod.baseVertex.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    const int chunks = (int)lod.selection.draw.size();
    lod.triangles = chunks * ChunkTriangles();
    lod.vertices = chunks * kChunkVertices;
}
