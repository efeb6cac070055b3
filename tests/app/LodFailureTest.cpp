// terrain.lod 1 when the chunk tree cannot be built (memory refused on its
// worker thread): the viewer goes on with the quadtree, says so once, and
// builds the tree of the next terrain.
#include "tests/app/AppFixture.h"
#include "tests/common/TestWindow.h"

#include <GL/gl.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {
std::atomic<bool> refuseOffMainThread{false};
const std::thread::id mainThread = std::this_thread::get_id(); // static initialisation: main
} // namespace

// While refuseOffMainThread is set, every operator new on another thread fails.
void* operator new(std::size_t n)
{
    if (refuseOffMainThread && std::this_thread::get_id() != mainThread)
        throw std::bad_alloc();
    void* const p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
// (g++ takes the free of what this operator new returned for a mismatch.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::vector<unsigned char> FrontRgb()
{
    std::vector<unsigned char> rgb((size_t)kWindowWidth * kWindowHeight * 3);
    ReadShownPixels(0, 0, kWindowWidth, kWindowHeight, rgb.data());
    return rgb;
}

std::vector<std::string> ErrorLines(const DropConsole& console)
{
    std::vector<std::string> errors;
    for (const ConsoleLine& line : console.lines)
        if (line.kind == Error)
            errors.push_back(line.text);
    return errors;
}

} // namespace

TEST(LodFailure, TreeRefusedOnTheWorkerKeepsTheQuadtree)
{
    Application& app = TheAppWithWindow();
    UseSeededTerrain(app, 4242u);
    app.drawQuad = true;
    app.drawNormals = false;
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    Execute(app, "console.notify.lines = 0"); // the Error line not drawn over the picture
    *app.lodMode = 0;
    app.UpdateMovement();
    app.RenderFrame();
    const std::vector<unsigned char> quad = FrontRgb();

    app.console.lines.clear();
    refuseOffMainThread = true;
    *app.lodMode = 1;
    app.RenderFrame(); // starts the build, which fails on its thread
    app.lod.builder.Wait();
    refuseOffMainThread = false;
    for (int i = 0; i < 3; i++) {
        app.RenderFrame();
        EXPECT_TRUE(app.lod.waiting) << "frame " << i;
        EXPECT_TRUE(FrontRgb() == quad) << "frame " << i << " is not the quadtree's picture";
    }
    EXPECT_EQ(ErrorLines(app.console),
              (std::vector<std::string>{"Error: the chunk tree of the 513 x 513 terrain could not be "
                                        "built (memory or a thread refused); the quadtree is drawn."}));

    UseSeededTerrain(app, 4243u); // a new terrain: its tree is built
    for (int i = 0; i < 100 && (i == 0 || app.lod.waiting); i++) {
        app.RenderFrame();
        app.lod.builder.Wait();
    }
    EXPECT_FALSE(app.lod.waiting);
    EXPECT_EQ(ErrorLines(app.console).size(), 1u);
}
