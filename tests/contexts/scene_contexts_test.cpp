// The viewer's scene through its shader path (app/SceneShader.h) in an
// OpenGL 3.3 core-profile and an OpenGL ES 3.0 context, where the
// fixed-function pipeline is missing: every scene drawn with no GL error and
// the same picture as in a compatibility context.
#define GL_GLEXT_PROTOTYPES
#include "app/SceneShader.h"
#include "terrain/ChunkLod.h"
#include "tests/contexts/Contexts.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The window, the LOD view's screen width, the read-back size and both thresholds in the test come
// from these two. At 1024 x 768 there are 786432 pixels, so the lit floor (1/20) is 39321 pixels
// and the allowed difference (1/200) is 3932 pixels.
const int kWidth = 1024, kHeight = 768;

// A small seeded terrain and the geometry the viewer prepares from it:
// the quadtree fans, the strips, and a selection of built chunks.
struct SceneData {
    Terrain terrain{129};
    FanRecording fans;
    std::vector<MeshVertex> strips;
    // The start index into `strips` and the vertex count for each strip, one entry per row pair.
    std::vector<int> stripFirst, stripCount;
    std::vector<MeshVertex> chunkVertices; // the drawn chunks', one after another
    // The first vertex of each drawn chunk in `chunkVertices`. It is always i * kChunkVertices
    // because every chunk takes a fixed-size slice.
    std::vector<int> chunkFirst;

    SceneData()
    {
        // The fans are recorded from the generated and activated terrain, so these three calls
        // must run in this order.
        terrain.GenerateFromSeed(5, 0.0f, 40.0f, 2.5f);
        terrain.Activate(0, 0, terrain.size - 1);
        terrain.RecordQuad(0, 0, terrain.size - 1, fans);
        const int n = terrain.size;
        // Each strip joins row r to row r + 1 by alternating their vertices, so it has 2n
        // vertices. With n = 129 that gives 128 strips of 258 vertices.
        for (int r = 0; r < n - 1; r++) {
            stripFirst.push_back((int)strips.size());
            stripCount.push_back(2 * n);
            for (int c = 0; c < n; c++) {
                strips.push_back(terrain.MeshVertexAt(c, r));
                strips.push_back(terrain.MeshVertexAt(c, r + 1));
            }
        }
        ChunkTree tree;
        BuildChunkTree(terrain, tree);
        // The chunks are selected with the same camera the scenes are drawn from. The three flags
        // do not touch the matrices.
        SceneView view = View(false, false, false);
        const LodView lod = MakeLodView(view.modelview, view.projection, kWidth, 1.0f);
        // One flag per tree node, all set, passed to SelectChunks as the built state.
        const std::vector<unsigned char> built(tree.nodes.size(), 1);
        LodSelection selection;
        SelectChunks(tree, lod, built.data(), selection);
        // BuildChunkMesh writes each selected chunk into its own kChunkVertices-long slice, so the
        // vector is sized before any chunk is built.
        chunkVertices.resize(selection.draw.size() * kChunkVertices);
        for (size_t i = 0; i < selection.draw.size(); i++) {
            chunkFirst.push_back((int)(i * kChunkVertices));
            BuildChunkMesh(terrain, tree, selection.draw[i], &chunkVertices[i * kChunkVertices]);
        }
    }

    // From the south-west above the terrain, looking down at its centre.
    SceneView View(bool wireframe, bool fog, bool lighting) const
    {
        SceneView v;
        const float eye[3] = {-20.0f, 90.0f, -40.0f}, centre[3] = {64.0f, 0.0f, 64.0f}, up[3] = {0, 1, 0};
        LookAtMatrix(eye, centre, up, v.modelview);
        PerspectiveMatrix(60.0, 4.0 / 3.0, 1.0, 2000.0, v.projection);
        v.wireframe = wireframe;
        v.lighting = lighting;
        v.fogStart = fog ? 40.0f : 0.0f;
        v.fogEnd = fog ? 220.0f : 0.0f;
        // This matches the sky's clear colour in DrawScenes, so fogged terrain fades into the sky.
        const float horizon[3] = {0.80f, 0.86f, 0.92f};
        std::copy(horizon, horizon + 3, v.fogColour);
        return v;
    }
};

const SceneData& Data()
{
    // Built once on the first call and shared by every DrawScenes call, so each context draws
    // exactly the same geometry.
    static const SceneData* data = new SceneData(); // leaked: lives to process exit
    return *data;
}

// Vertices, or indices (a buffer may be bound to any target after it is filled).
template <typename T>
GLuint Buffer(const std::vector<T>& data)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
    // Unbinding leaves GL_ARRAY_BUFFER as it was, so the draw calls bind buffers themselves.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

enum class Mesh { Fans, Strips, Chunks };

struct Scene {
    const char* name;
    Mesh mesh;
    bool wireframe, fog, lighting, normals, sky;
    bool drape = false; // an image laid over it, as terrain.colors 3 draws
};

// Fields in order: name, mesh, wireframe, fog, lighting, normals, sky, and an optional drape.
const Scene kScenes[] = {
    {"fans, lit", Mesh::Fans, false, false, true, false, false},
    {"fans, unlit, normals overlay", Mesh::Fans, false, false, false, true, false},
    {"fans, wireframe, fog, sky", Mesh::Fans, true, true, true, false, true},
    {"strips, fog", Mesh::Strips, false, true, true, false, false},
    {"strips, wireframe", Mesh::Strips, true, false, true, false, false},
    {"chunks with skirts, sky", Mesh::Chunks, false, false, true, false, true},
    {"chunks, wireframe, fog", Mesh::Chunks, true, true, true, true, false},
    {"fans, draped, fog", Mesh::Fans, false, true, true, false, false, true},
    {"chunks, draped, unlit", Mesh::Chunks, false, false, false, false, false, true},
};

// A 64 x 64 image of squares and gradients with its mip-maps, filtered as
// the viewer's drape is.
GLuint DrapeTexture()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            unsigned char* t = &rgba[(y * 64 + x) * 4];
            // Red rises with x (0 to 252) and green falls with y (255 to 3). Blue alternates 230
            // and 30 on a 4-pixel checker. For example, x=5, y=2 gives (20, 247, 230).
            t[0] = (unsigned char)(x * 4), t[1] = (unsigned char)(255 - y * 4);
            t[2] = ((x / 4 + y / 4) % 2) ? 230 : 30, t[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The rows are tightly packed RGBA bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The minifying filter samples mip levels, so without this call the texture would be
    // incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Every scene in the current context, read back as RGB rows; GL errors
// counted in `errors`.
std::vector<std::vector<unsigned char>> DrawScenes(std::string& errors)
{
    const SceneData& d = Data();
    SceneShader shader;
    // EXPECT rather than ASSERT, because this function returns a value. The message shows the GLSL
    // version chosen for the current context.
    EXPECT_TRUE(CreateSceneShader(shader)) << SceneGLSLVersion();
    const GLuint fans = Buffer(d.fans.vertices), strips = Buffer(d.strips), chunks = Buffer(d.chunkVertices);
    std::vector<unsigned short> strip;
    // One index strip is shared by every chunk, because each chunk has the same vertex layout.
    ChunkIndices(strip);
    const GLuint chunkStrip = Buffer(strip);
    const GLuint drape = DrapeTexture();
    std::vector<std::vector<unsigned char>> pictures;
    for (const Scene& s : kScenes) {
        // A sky scene clears to the horizon colour, and every other scene clears to black, which
        // is what Lit counts against.
        glClearColor(s.sky ? 0.80f : 0.0f, s.sky ? 0.86f : 0.0f, s.sky ? 0.92f : 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneView view = d.View(s.wireframe, s.fog, s.lighting);
        if (s.drape) { // the image over the whole terrain, 128 units a side
            view.drapeTexture = drape;
            // S grows with x and T grows with z, so world coordinates 0 to 128 map to texture
            // coordinates 0 to 1.
            view.drapeS[0] = 1.0f / 128.0f;
            view.drapeT[2] = 1.0f / 128.0f;
        }
        // Every draw call for a scene sits between BeginSceneShader and EndSceneShader.
        BeginSceneShader(shader, view);
        if (s.mesh == Mesh::Fans)
            DrawSceneFans(shader, SceneMesh{fans, d.fans.first.data(), d.fans.count.data(),
                                            (int)d.fans.first.size(), 1});
        else if (s.mesh == Mesh::Strips)
            DrawSceneStrips(shader, SceneMesh{strips, d.stripFirst.data(), d.stripCount.data(),
                                              (int)d.stripFirst.size(), 1});
        else
            DrawSceneChunks(shader, SceneChunks{chunks, d.chunkFirst.data(), (int)d.chunkFirst.size(), chunkStrip});
        if (s.normals)
            DrawSceneNormals(shader, d.terrain);
        if (s.sky) {
            // The sky is centred on the same eye position that View uses.
            const float at[3] = {-20.0f, 90.0f, -40.0f};
            DrawSceneSky(shader, at);
        }
        EndSceneShader(shader);
        // glGetError returns one flag per call, so the loop drains them all. This keeps errors
        // from one scene from being charged to the next.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            errors += std::string(s.name) + ": 0x" + std::to_string(e) + " ";
        std::vector<unsigned char> rgba(kWidth * kHeight * 4), rgb(kWidth * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // RGBA is read and the alpha is then dropped, so the pictures are compared as RGB.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int i = 0; i < kWidth * kHeight; i++)
            std::copy(&rgba[4 * i], &rgba[4 * i] + 3, &rgb[3 * i]);
        pictures.push_back(rgb);
        // The swap happens after the read-back, so the back buffer that was drawn is the one read.
        SwapTestWindow();
    }
    // Everything created here belongs to the current context, so it is all deleted before the test
    // switches to the next one.
    const GLuint buffers[4] = {fans, strips, chunks, chunkStrip};
    glDeleteBuffers(4, buffers);
    glDeleteTextures(1, &drape);
    DestroySceneShader(shader);
    return pictures;
}

// Pixels more than 2 levels apart in any channel.
int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // Expects two pictures of equal size. For example, (10,10,10) against (13,10,10) counts as one
    // differing pixel, while (10,10,10) against (12,10,10) does not.
    int off = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        off += std::max({std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1]), std::abs(a[i + 2] - b[i + 2])}) > 2;
    return off;
}

// Counts the pixels that are not pure black.
int Lit(const std::vector<unsigned char>& rgb)
{
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 0;
    return lit;
}

} // namespace

TEST(SceneContexts, CoreAndESDrawTheCompatibilityPicture)
{
    ASSERT_TRUE(OpenTestWindow(kWidth, kHeight));
    // The compatibility context is drawn first, and its pictures are the reference the other
    // contexts must match.
    ASSERT_TRUE(UseContext(ContextKind::Compatibility));
    std::string errors;
    const std::vector<std::vector<unsigned char>> reference = DrawScenes(errors);
    EXPECT_EQ(errors, "") << "compatibility";
    for (size_t i = 0; i < reference.size(); i++)
        EXPECT_GT(Lit(reference[i]), kWidth * kHeight / 20) << kScenes[i].name << ": the scene shows little";
    const struct { const char* name; ContextKind kind; const char* version; } contexts[] = {
        {"3.3 core", ContextKind::Core33, "#version 330 core"},
        {"ES 3.0", ContextKind::ES30, "#version 300 es"},
    };
    for (const auto& c : contexts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(UseContext(c.kind));
        // The shader version must follow the context: core GLSL 330 for 3.3 and ES 300 for ES 3.0.
        EXPECT_STREQ(SceneGLSLVersion(), c.version);
        errors.clear();
        const std::vector<std::vector<unsigned char>> pictures = DrawScenes(errors);
        EXPECT_EQ(errors, "");
        ASSERT_EQ(pictures.size(), reference.size());
        for (size_t i = 0; i < pictures.size(); i++)
            EXPECT_LE(Differing(reference[i], pictures[i]), kWidth * kHeight / 200) << kScenes[i].name;
    }
}
