// renderer: which pipeline draws the scene. The fixed-function one where the
// context has it (auto), or either forced; the choice takes effect at the
// next frame and is kept in the settings file. The shader path draws the
// same scene as DrawFixedScene from the same prepared geometry (the vertex
// buffers of the fans, the strips and the chunks), with the view the fixed
// path builds with GLU worked out on the CPU.
//
//   RegisterRendererName, RendererChanged   the variable
//   ShaderSceneThisFrame                    the choice, objects made on first use
//   DrawShaderScene                         terrain, overlay, sky with shaders
//   ReleaseGL, ContextLost                  the scene's and the console's objects
#include "app/Application.h"

#include "terrain/ChunkLod.h"

#include <GL/gl.h>
#include <cstring>

using ConsoleVars::RegisterCVar;

static const char* RendererName(SceneRenderer choice)
{
    return choice == SceneRenderer::Fixed ? "fixed" : choice == SceneRenderer::Shader ? "shader" : "auto";
}

// A value that is none of the three is refused: the variable keeps the
// last good one.
static void RendererChanged(const std::string& value)
{
    Application* app = CurrentApplication;
    if (!app || !app->renderer)
        return;
    const SceneRenderer choices[] = {SceneRenderer::Auto, SceneRenderer::Fixed, SceneRenderer::Shader};
    for (SceneRenderer choice : choices)
        if (value == RendererName(choice)) {
            app->rendererChoice = choice;
            return;
        }
    *app->renderer = RendererName(app->rendererChoice);
    app->console.PrintError("Error: renderer is auto, fixed or shader; it stays %s.", app->renderer->c_str());
}

void RegisterRendererName(Application& app)
{
    app.renderer = &RegisterCVar<std::string>("renderer", "auto",
        "auto: the fixed-function pipeline where the context has it, shaders where not; "
        "fixed or shader: that one (from the next frame)", RendererChanged);
    DropConsole::KeepInSettings("renderer");
}

bool Application::ShaderSceneThisFrame()
{
    bool shader = rendererChoice == SceneRenderer::Shader ||
                  (rendererChoice == SceneRenderer::Auto && !gl.fixedFunction);
    if (!gl.fixedFunction)
        shader = true; // "fixed" asks for what this context does not have
    if (shader && !sceneShader.created && !sceneShaderRefused && !CreateSceneShader(sceneShader)) {
        sceneShaderRefused = true;
        console.PrintError("Error: the scene's shaders cannot run in this context; "
                           "it is drawn with the fixed-function pipeline.");
    }
    return shader && sceneShader.created;
}

// The fixed path's view: gluPerspective(60, 4:3, 1, 2000) as InitGraphics
// sets it, gluLookAt from the camera, the terrain's draw offset.
static SceneView MakeSceneView(const Application& app)
{
    SceneView v;
    const Camera& c = app.camera;
    const Vec3 view = c.Direction(0.0f, 0.0f);
    const Vec3 up = c.Direction(0.0f, 90.0f);
    const float eye[3] = {c.x, c.y, c.z};
    const float centre[3] = {c.x + view.x, c.y + view.y, c.z + view.z};
    const float upward[3] = {up.x, 1.0f, up.z};
    LookAtMatrix(eye, centre, upward, v.modelview);
    TranslateMatrix(v.modelview, -kTerrainDrawOffset, 0.0f, -kTerrainDrawOffset);
    PerspectiveMatrix(60.0, 1.3333333333333333, 1.0, 2000.0, v.projection);
    v.lighting = app.lighting;
    v.wireframe = app.wireframe;
    const bool fogOn = app.fog && *app.fog > 0.0f;
    v.fogStart = fogOn ? *app.fog * 0.25f : 0.0f; // as BeginFog sets it
    v.fogEnd = fogOn ? *app.fog : 0.0f;
    const bool skyOn = app.sky && *app.sky;
    for (int i = 0; i < 3; i++)
        v.fogColour[i] = skyOn ? kSkyHorizon[i] : 0.0f;
    // As BeginDrape lays it on.
    if (app.colorMode && *app.colorMode == 3 && app.drape.texture != 0) {
        v.drapeTexture = app.drape.texture;
        memcpy(v.drapeS, app.drape.sPlane, sizeof(v.drapeS));
        memcpy(v.drapeT, app.drape.tPlane, sizeof(v.drapeT));
    }
    return v;
}

static SceneMesh MeshOf(const PreparedGeometry& geometry)
{
    return SceneMesh{geometry.buffer, geometry.first.data(), geometry.count.data(), (int)geometry.first.size(),
                     geometry.revision};
}

void Application::DrawShaderScene()
{
    const SceneView view = MakeSceneView(*this);
    BeginSceneShader(sceneShader, view);
    if (lodMode && *lodMode) {
        // The window's width, not a query: in a browser every query waits for the GPU.
        if (SelectLodChunks(view.modelview, view.projection, kWindowWidth)) {
            // Where a survey's outline passes, each chunk's own strip, and
            // the chunks wholly outside it left out, as the fixed path does.
            lod.baseVertex.clear();
            lod.drawnStrips.clear();
            lod.drawnStripLengths.clear();
            for (int node : lod.selection.draw) {
                const int slot = lod.cache.nodeSlot[(size_t)node];
                if (lod.ownStrips) {
                    const int length = lod.slotIndices[(size_t)slot];
                    if (length == 0)
                        continue;
                    lod.drawnStrips.push_back(lod.slotStrips.data() + (size_t)slot * lod.indexCount);
                    lod.drawnStripLengths.push_back(length);
                }
                lod.baseVertex.push_back(slot * kChunkVertices);
            }
            SceneChunks chunks{lod.vertexBuffer, lod.baseVertex.data(), (int)lod.baseVertex.size(), lod.indexBuffer};
            if (lod.ownStrips) {
                chunks.strip = lod.drawnStrips.data();
                chunks.stripLength = lod.drawnStripLengths.data();
                chunks.revision = lod.stripRevision;
            }
            DrawSceneChunks(sceneShader, chunks);
        } else {
            DrawSceneFans(sceneShader, MeshOf(quadMesh));
        }
    } else {
        PreparedGeometry& mesh = PrepareTerrainMesh();
        if (drawQuad) {
            DrawSceneFans(sceneShader, MeshOf(mesh));
            terrain.countsTaken = true;
        } else {
            DrawSceneStrips(sceneShader, MeshOf(mesh));
        }
    }
    if (drawNormals)
        DrawSceneNormals(sceneShader, terrain);
    if (sky && *sky) {
        const float at[3] = {camera.x + kTerrainDrawOffset, camera.y, camera.z + kTerrainDrawOffset};
        DrawSceneSky(sceneShader, at);
    }
    EndSceneShader(sceneShader);
}

void Application::ReleaseGL()
{
    if (sceneShader.created)
        DestroySceneShader(sceneShader);
    if (drape.texture != 0) {
        glDeleteTextures(1, &drape.texture);
        drape.texture = 0;
        drape.lost = true;
    }
    ReleaseTerrainGL(false);
    console.ReleaseGL();
}

void Application::ContextLost()
{
    ForgetSceneShader(sceneShader);
    sceneShaderRefused = false;
    if (drape.texture != 0) {
        drape.texture = 0;
        drape.lost = true;
    }
    ReleaseTerrainGL(true);
    console.ContextLost();
    gl = QueryGLFeatures(); // the next context may offer something else
}
