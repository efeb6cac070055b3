// The console's contract with the program it draws in: the GL state as it
// was after every kind of frame and after DrawScreenText; the same picture
// whatever state the scene left; drawing inside a viewport away from the
// window's origin; quads, never bitmaps, a full band in one draw call; and
// DrawScreenText's placement.
#define GL_GLEXT_PROTOTYPES
#include "console/GLFont.h"
#include "tests/console/render_fixture.h"

#include <GL/glext.h>

#include <functional>
#include <map>

using namespace render_test;

namespace {

// RGB bytes, bottom row first, with no padding between rows.
typedef std::vector<unsigned char> Image;

Image ReadImage(int x = 0, int y = 0, int w = kWidth, int h = kHeight)
{
    Image rgb(w * h * 3);
    // Packing of 1 keeps each w·3-byte row unpadded, which matches the w·h·3 buffer size. The
    // default packing of 4 would pad rows of some widths and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void FillLog(DropConsole& con)
{
    con.lines.clear();
    const LineKind kinds[] = {Log, Command, Function, Error, Help};
    std::string longLine;
    for (int i = 0; i < 250; i++)
        longLine += (char)('!' + i % 90);
    for (int i = 0; i < 60; i++)
        con.AddLine(i % 3 ? "line " + std::to_string(i) : longLine, kinds[i % 5], true);
    // The input line is split at the cursor, so the cursor sits inside "terrain.generate 12".
    con.lineLeft = "terrain.gen";
    con.lineRight = "erate 12";
}

// Every value a glGet gives for the state the console's drawing touches or
// depends on, by name; unit 1's texture state read by switching to it.
typedef std::map<std::string, std::vector<double>> Snapshot;

Snapshot TakeSnapshot()
{
    // Each query names the state, its glGet enum and how many values it yields.
    struct Query {
        const char* name;
        GLenum pname;
        int count;
    };
    const Query queries[] = {
        {"blend", GL_BLEND, 1}, {"blend src rgb", GL_BLEND_SRC_RGB, 1},
        {"blend dst rgb", GL_BLEND_DST_RGB, 1}, {"blend src alpha", GL_BLEND_SRC_ALPHA, 1},
        {"blend dst alpha", GL_BLEND_DST_ALPHA, 1}, {"blend equation", GL_BLEND_EQUATION_RGB, 1},
        {"current colour", GL_CURRENT_COLOR, 4}, {"current normal", GL_CURRENT_NORMAL, 3},
        {"current texture coords", GL_CURRENT_TEXTURE_COORDS, 4}, {"list base", GL_LIST_BASE, 1},
        {"texture 2D", GL_TEXTURE_2D, 1}, {"texture binding 2D", GL_TEXTURE_BINDING_2D, 1},
        {"active texture", GL_ACTIVE_TEXTURE, 1}, {"client active texture", GL_CLIENT_ACTIVE_TEXTURE, 1},
        {"alpha test", GL_ALPHA_TEST, 1}, {"alpha func", GL_ALPHA_TEST_FUNC, 1},
        {"alpha ref", GL_ALPHA_TEST_REF, 1}, {"scissor test", GL_SCISSOR_TEST, 1},
        {"scissor box", GL_SCISSOR_BOX, 4}, {"raster position", GL_CURRENT_RASTER_POSITION, 4},
        {"raster valid", GL_CURRENT_RASTER_POSITION_VALID, 1}, {"matrix mode", GL_MATRIX_MODE, 1},
        {"projection", GL_PROJECTION_MATRIX, 16}, {"modelview", GL_MODELVIEW_MATRIX, 16},
        {"texture matrix", GL_TEXTURE_MATRIX, 16}, {"vertex array", GL_VERTEX_ARRAY, 1},
        {"vertex array size", GL_VERTEX_ARRAY_SIZE, 1}, {"vertex array stride", GL_VERTEX_ARRAY_STRIDE, 1},
        {"colour array", GL_COLOR_ARRAY, 1}, {"normal array", GL_NORMAL_ARRAY, 1},
        {"texture coord array", GL_TEXTURE_COORD_ARRAY, 1}, {"polygon mode", GL_POLYGON_MODE, 2},
        {"cull face", GL_CULL_FACE, 1}, {"cull face mode", GL_CULL_FACE_MODE, 1},
        {"depth test", GL_DEPTH_TEST, 1}, {"lighting", GL_LIGHTING, 1}, {"fog", GL_FOG, 1},
        {"stencil test", GL_STENCIL_TEST, 1}, {"clip plane 0", GL_CLIP_PLANE0, 1},
        {"logic op", GL_COLOR_LOGIC_OP, 1}, {"texture gen s", GL_TEXTURE_GEN_S, 1},
        {"colour mask", GL_COLOR_WRITEMASK, 4}, {"viewport", GL_VIEWPORT, 4},
        {"shade model", GL_SHADE_MODEL, 1}, {"array buffer", GL_ARRAY_BUFFER_BINDING, 1},
        {"vertex array object", GL_VERTEX_ARRAY_BINDING, 1}, {"program", GL_CURRENT_PROGRAM, 1},
        {"unpack alignment", GL_UNPACK_ALIGNMENT, 1}, {"attribute stack", GL_ATTRIB_STACK_DEPTH, 1},
        {"client attribute stack", GL_CLIENT_ATTRIB_STACK_DEPTH, 1},
        {"modelview stack", GL_MODELVIEW_STACK_DEPTH, 1},
        {"projection stack", GL_PROJECTION_STACK_DEPTH, 1},
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1},
        {"clear colour", GL_COLOR_CLEAR_VALUE, 4},
    };
    Snapshot s;
    for (const Query& q : queries) {
        // Sixteen slots hold the largest answer, a 4×4 matrix, and the vector is then cut down to
        // the query's count. The zero fill keeps the unused tail from mattering.
        std::vector<double> values(16, 0.0);
        glGetDoublev(q.pname, values.data());
        values.resize(q.count);
        s[q.name] = values;
    }
    GLint mode = 0;
    // These values are not read by glGetDoublev with a single enum, so they are read through their
    // own calls.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    s["texture env mode"] = {(double)mode};
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    // The pointer is stored as a number only so that it can be compared for equality.
    s["vertex array pointer"] = {(double)(size_t)pointer};
    GLint attrib0 = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib0);
    s["attribute 0 array"] = {(double)attrib0};

    GLint active = 0, clientActive = 0, binding1 = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
    // Unit 1 is read by making it the active and client-active unit. Both are restored right
    // after, so taking a snapshot changes nothing the draw or the next snapshot would see.
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding1);
    s["unit 1 binding 2D"] = {(double)binding1};
    s["unit 1 texture 2D"] = {(double)glIsEnabled(GL_TEXTURE_2D)};
    s["unit 1 texture coord array"] = {(double)glIsEnabled(GL_TEXTURE_COORD_ARRAY)};
    glActiveTexture((GLenum)active);
    glClientActiveTexture((GLenum)clientActive);
    return s;
}

// State a scene may well leave behind, every piece of it different from what
// the console draws with, and each able to spoil its picture.
void SetHostileSceneState()
{
    // These objects are created on the first call only (textures[0] is zero until then) and are
    // reused by every later call.
    static GLuint textures[2], buffer, vertexArray;
    static const float data[64] = {};
    if (!textures[0]) {
        glGenTextures(2, textures);
        const unsigned char grey[4 * 4 * 4] = {};
        for (GLuint t : textures) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
        }
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
        glGenVertexArrays(1, &vertexArray);
    }
    // Generic attribute 0 (it would stand in for the positions) on the
    // default vertex array object and on one of the scene's, which is bound.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The same client arrays and attribute 0 are set on the default vertex array object and on the
    // scene's. The loop leaves the scene's object bound, so the console meets it and must not draw
    // through it.
    for (GLuint object : {0u, vertexArray}) {
        glBindVertexArray(object);
        glVertexPointer(3, GL_FLOAT, 12, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
    }

    // Unit 1 gets a texture and a coordinate array. Unit 0 gets a texture, DECAL and texgen. The
    // block ends with unit 1 as the active unit, so the console must select unit 0 itself.
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glEnable(GL_TEXTURE_GEN_S);
    glActiveTexture(GL_TEXTURE1);

    // A list base of 7 shifts every name passed to glCallLists.
    glListBase(7);
    // Reverse subtract gives dst·0 − src·dst. That is never positive, so every blended fragment
    // clamps to black.
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    glNormal3f(0, 1, 0);
    glTexCoord2f(0.5f, 0.25f);
    // GL_NEVER makes the alpha, depth and stencil tests below each discard every fragment.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NEVER, 0.3f);
    glEnable(GL_SCISSOR_TEST);
    // A 50 × 60 box near the corner would clip away almost the whole window.
    glScissor(3, 4, 50, 60);
    // Line mode draws only outlines, and culling both faces drops every polygon.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 0, 0);
    // The plane evaluates to −w, which is negative for every point with w equal to 1, so all
    // geometry is clipped.
    const GLdouble nothing[4] = {0, 0, 0, -1};
    glClipPlane(GL_CLIP_PLANE0, nothing);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    // Green and alpha writes are masked off. Together with XOR, even fragments that get through
    // come out wrong.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glShadeModel(GL_FLAT);
    // An unpack alignment other than the default changes how the rows of any image uploaded during
    // the frame are read, such as a glyph texture built on a first frame.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);

    // A perspective projection and a translated modelview mean the console must load its own
    // matrices. The raster position is also set through them.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, -5);
    glRasterPos3f(0, 0, -10);
    glMatrixMode(GL_TEXTURE);
    glScalef(3, 3, 1);
    // The pushes leave the texture stack of unit 1 and the projection stack one deep above the
    // bottom. The snapshot records these depths, so the console must pop exactly what it pushes.
    glPushMatrix(); // stacks away from their bottom
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
}

// Back to what the fixture's frames expect.
void ResetSceneState()
{
    // Runs with unit 1 still active, as SetHostileSceneState left it, so the texture-matrix pop
    // lands on the stack that was pushed.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Attribute 0 was enabled on both vertex array objects, so it is disabled on the scene's
    // object and again after returning to the default one.
    glDisableVertexAttribArray(0);
    glBindVertexArray(0);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // These are the capabilities that SetHostileSceneState turned on.
    for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_DEPTH_TEST,
                       GL_LIGHTING, GL_FOG, GL_STENCIL_TEST, GL_CLIP_PLANE0, GL_COLOR_LOGIC_OP})
        glDisable(cap);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glListBase(0);
}

// Clears to the scene colour with nothing in the way.
void ClearScene(Pixel scene)
{
    // Scissor is turned off first, because glClear obeys the scissor test and would otherwise
    // clear only the 50 × 60 box.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(scene.r / 255.0f, scene.g / 255.0f, scene.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Band opened `part` of the way, held there.
void OpenPart(DropConsole& con, double part)
{
    // Finishes opening, then closes and lets the close end. It then opens again with a 10^6-second
    // animation aged by part·10^6 s, so the band holds at `part` of its height while the test
    // runs.
    OpenConsole();
    con.ToggleConsole();
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight();
    con.ToggleConsole();
    con.fAnimTime = 1e6f;
    AgeTimer(con.animTimer, part * 1e6);
}

const ConsoleVars::GLColor kRed = {1, 0, 0, 1};

} // namespace

TEST(RenderGL, StateAsFoundAfterEveryKindOfFrame)
{
    DropConsole& con = OpenConsole();
    FillLog(con);
    struct Case {
        const char* name;
        std::function<void(DropConsole&)> prepare;
        std::function<void(DropConsole&)> draw;
    };
    const auto render = [](DropConsole& c) { c.RenderConsole(); };
    const auto text = [](DropConsole& c) { c.DrawScreenText(10, 20, "fps 60", kRed); };
    // ReleaseGL makes the next draw the one that creates the console's GL objects again. The empty
    // viewport has a width and height of 0.
    const Case cases[] = {
        {"first frame", [](DropConsole& c) { c.ReleaseGL(); }, render},
        {"later frame", [](DropConsole&) {}, render},
        {"band sliding", [](DropConsole& c) { OpenPart(c, 0.4); }, render},
        {"closed", [](DropConsole& c) { c.bIsOpen = false; c.bIsAnimating = false; }, render},
        {"screen text, first use", [](DropConsole& c) { c.ReleaseGL(); }, text},
        {"screen text", [](DropConsole&) {}, text},
        {"empty viewport", [](DropConsole&) { glViewport(0, 0, 0, 0); }, render},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts fully open with a 0.1 s animation, because "band sliding" leaves a
        // 10^6 s animation and "closed" leaves the console shut.
        con.fAnimTime = 0.1f;
        OpenConsole();
        c.prepare(con);
        SetHostileSceneState();
        // The error check is asserted before the draw, so any error read afterwards comes from the
        // draw.
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        const Snapshot before = TakeSnapshot();
        c.draw(con);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        const Snapshot after = TakeSnapshot();
        // Both snapshots have the same keys, so at() finds each entry. A mismatch names the state
        // that changed.
        for (const auto& entry : before)
            EXPECT_EQ(after.at(entry.first), entry.second) << entry.first;
        ResetSceneState();
        // Needed after the empty-viewport case, which ResetSceneState does not undo.
        glViewport(0, 0, kWidth, kHeight);
    }
}

// Wireframe, culling, a second texture unit, a texture matrix, a vertex array
// object, fog, lighting and the rest change nothing of the band or the text.
TEST(RenderGL, SamePictureWhateverStateTheSceneLeft)
{
    DropConsole& con = OpenConsole();
    FillLog(con);
    HoldCursor(con, true);
    const Pixel scene = {90, 140, 60};
    struct Case {
        const char* name;
        std::function<void(DropConsole&)> draw;
    };
    const Case cases[] = {
        {"open band", [](DropConsole& c) { c.RenderConsole(); }},
        {"half-open band", [](DropConsole& c) { OpenPart(c, 0.5); c.RenderConsole(); }},
        {"screen text", [](DropConsole& c) { c.DrawScreenText(10, 700, "fps 60", kRed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference picture is drawn with the fixture's plain state. The second pass repeats
        // the same steps with the hostile state in place, and the two pictures must match byte for
        // byte.
        con.fAnimTime = 0.1f;
        OpenConsole();
        ClearScene(scene);
        c.draw(con);
        const Image plain = ReadImage();

        con.fAnimTime = 0.1f;
        OpenConsole();
        ClearScene(scene);
        SetHostileSceneState();
        c.draw(con);
        ResetSceneState();
        EXPECT_TRUE(ReadImage() == plain);
    }
}

TEST(RenderGL, DrawsInsideAViewportAwayFromTheOrigin)
{
    DropConsole& con = OpenConsole();
    FillLog(con);
    HoldCursor(con, true);
    const Pixel scene = {90, 140, 60};
    // The viewport is placed well inside the window, so a drawing that ignored its origin would
    // land elsewhere.
    const int x = 100, y = 50, w = 400, h = 300;
    const auto draw = [&con] {
        con.RenderConsole();
        con.DrawScreenText(4, 2, "fps 60", kRed);
        // This text starts 20 pixels from the right edge, so most of it falls outside the viewport
        // and must be clipped there.
        con.DrawScreenText(w - 20, h - 12, "clipped at the edges", kRed);
        glFinish();
    };

    ClearScene(scene);
    glViewport(0, 0, w, h);
    draw();
    const Image atOrigin = ReadImage(0, 0, w, h);

    ClearScene(scene);
    glViewport(x, y, w, h);
    draw();
    EXPECT_TRUE(ReadImage(x, y, w, h) == atOrigin);
    // The console records the viewport it drew in, and here it must see the offset origin.
    EXPECT_EQ(con.viewport[0], x);
    EXPECT_EQ(con.viewport[1], y);
    // Nothing outside the viewport.
    const Image whole = ReadImage();
    int outside = 0;
    // Counts every pixel outside the viewport that is not the cleared scene.
    for (int py = 0; py < kHeight; py++)
        for (int px = 0; px < kWidth; px++) {
            if (px >= x && px < x + w && py >= y && py < y + h)
                continue;
            const unsigned char* p = &whole[(py * kWidth + px) * 3];
            outside += p[0] != scene.r || p[1] != scene.g || p[2] != scene.b;
        }
    EXPECT_EQ(outside, 0);
    glViewport(0, 0, kWidth, kHeight);
}

// In feedback mode a bitmap leaves a GL_BITMAP_TOKEN and a quad polygons.
// Drawn every frame, the full band's text is one draw call; from the cache,
// the input row is, once the rows are in the cache.
TEST(RenderGL, QuadsNeverBitmapsAndFewDrawCalls)
{
    DropConsole& con = OpenConsole();
    FillLog(con);
    HoldCursor(con, true);
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "every frame");
        con.bCacheText = cached;
        // The first frame creates the glyph texture and the cache, so the count starts from the
        // steady state.
        DrawFrame(con); // the glyph texture and the cache are made
        const long long calls = con.pFont->nDrawCalls;
        DrawFrame(con);
        EXPECT_EQ(con.pFont->nDrawCalls - calls, 1);

        // 2^20 floats are too large for the stack, so the buffer is static.
        static GLfloat buffer[1 << 20];
        glFeedbackBuffer(1 << 20, GL_2D, buffer);
        // In feedback mode nothing is rasterised. Each primitive is written into the buffer as a
        // token followed by its values.
        glRenderMode(GL_FEEDBACK);
        con.RenderConsole();
        con.DrawScreenText(10, 10, "fps 60", kRed);
        // glRenderMode returns the number of values written, or a negative number if the buffer
        // overflowed, so the check also catches an overflow.
        const int n = glRenderMode(GL_RENDER);
        ASSERT_GT(n, 0);
        int bitmaps = 0, polygons = 0, pixels = 0;
        // With GL_2D, a polygon token is followed by a vertex count and then two values per
        // vertex. Bitmap, pixel and point tokens carry one vertex, line tokens carry two, and a
        // pass-through token carries one value.
        for (int i = 0; i < n;) {
            const int token = (int)buffer[i++];
            switch (token) {
            case GL_POLYGON_TOKEN: polygons++; i += 1 + 2 * (int)buffer[i]; break;
            case GL_BITMAP_TOKEN: bitmaps++; i += 2; break;
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN: pixels++; i += 2; break;
            case GL_POINT_TOKEN: i += 2; break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN: i += 4; break;
            default: i += 1; break; // GL_PASS_THROUGH_TOKEN
            }
        }
        EXPECT_EQ(bitmaps, 0);
        EXPECT_EQ(pixels, 0);
        // The band and the text glyphs, at two triangles per glyph, come to more than 1000
        // polygons.
        EXPECT_GT(polygons, 1000); // the band and two triangles a glyph (not cached here)
        // A feedback frame left the cache as it was: the text is still there.
        DrawFrame(con);
        EXPECT_EQ(LogRow(0), "line 59");
    }
    // Leaves caching on for the tests that run afterwards.
    con.bCacheText = true;
}

TEST(RenderGL, ScreenTextFromTheViewportsTopLeft)
{
    DropConsole& con = Console();
    // With the console closed, only DrawScreenText puts anything in the window.
    con.bIsOpen = false;
    con.bIsAnimating = false;
    struct Case {
        int viewport[4];
        int x, y;
    };
    const Case cases[] = {
        {{0, 0, kWidth, kHeight}, 0, 0},
        {{0, 0, kWidth, kHeight}, 30, 100},
        {{200, 100, 500, 400}, 16, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " in a viewport at "
                                        << c.viewport[0] << ", " << c.viewport[1]);
        ClearScene({0, 0, 0});
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        con.DrawScreenText(c.x, c.y, "Fps: 60", {0.25f, 1.0f, 0.5f, 1.0f});
        con.RenderConsole(); // closed: draws nothing
        glFinish();
        // The cell's top row is the viewport's row y from its top; the glyph
        // origin is 3 rows above the cell's bottom.
        const int left = c.viewport[0] + c.x;
        // The viewport's top row is vy + vh − 1. The cell's top row lies y rows below that, and
        // the glyph origin is 10 rows below the top of the 14-row cell. For example, {200, 100,
        // 500, 400} with y = 7 gives 100 + 400 − 1 − 7 − 10 = 482.
        const int origin = c.viewport[1] + c.viewport[3] - 1 - c.y - 10;
        EXPECT_EQ(ReadRow(left, origin, 9), "Fps: 60");
        const FontGlyph& f = *Font8x13Glyph('F');
        // Scans row by row for the first inked pixel of 'F', where the text colour can be read
        // unmixed.
        int col = 0, row = 0;
        while (!GlyphInk(f, col, row))
            if (++col == f.width) {
                col = 0;
                row++;
            }
        // Glyph row `row` lies `row` − yorig rows above the origin. The colour (0.25, 1, 0.5)
        // scaled to bytes rounds to (64, 255, 128).
        const Pixel ink = ReadPixel(left + col, origin - f.yorig + row);
        EXPECT_EQ(ink.r, 64);
        EXPECT_EQ(ink.g, 255);
        EXPECT_EQ(ink.b, 128);
        // Nothing above the cell or left of it.
        if (c.y >= 14) {
            EXPECT_EQ(ReadRow(left, origin + 14, 9), "");
        }
        if (left >= 8) {
            EXPECT_EQ(ReadRow(left - 8, origin, 1), "");
        }
    }
    // Later tests expect the full-window viewport.
    glViewport(0, 0, kWidth, kHeight);
}
