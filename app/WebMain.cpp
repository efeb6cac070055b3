// The viewer in a browser tab (emscripten): the desktop's main.cpp for a
// page, which must give the browser back its thread after every frame.
//
//   main          the persistent files mounted (IndexedDB), then StartViewer
//   StartViewer   the window (a WebGL 2 canvas), the first terrain, the loop
//   WebFrame      one frame; the files saved after a typed line or bound keys
//   WebImportFile terrain.import of a file the page wrote (file input, drop)
//   WebLook       mouse look from the locked pointer's motion
//   WebTimeConsole  milliseconds a RenderConsole takes (bench/web.py)
//   WebSaveFiles  the console's files into IndexedDB (the page is hidden)
//
// Files: the working directory is /home/web_user/terrainview, an IndexedDB
// file system read before the first frame and written back after every
// line the console runs, after bound keys (and when the page is hidden: a
// tab's process ends without destructors). Files the viewer writes for the
// user (screenshot, terrain.export) are handed to the browser as downloads
// by the page.
#include "app/Application.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static Application application(true);

static const char kFilesDir[] = "/home/web_user/terrainview";

extern "C" {
EMSCRIPTEN_KEEPALIVE void WebSaveFiles();
EMSCRIPTEN_KEEPALIVE void WebImportFile(const char* path);
EMSCRIPTEN_KEEPALIVE void WebLook(int dx, int dy);
EMSCRIPTEN_KEEPALIVE double WebTimeConsole(int calls, int readStateEachCall);
}

// The console's files to IndexedDB, when something may have changed them.
void WebSaveFiles()
{
    application.console.SaveFiles();
    EM_ASM({ Module.syncFiles(); });
}

void WebImportFile(const char* path)
{
    const std::string line = std::string("terrain.import ") + path; // the page names it without blanks
    application.console.ExecuteText(line);
}

// The locked pointer's motion, as the desktop turns the camera by the
// pointer's offset from the window centre it warps back to.
void WebLook(int dx, int dy)
{
    if (!application.console.IsOpen())
        application.camera.Rotate((float)(dx * 0.1), (float)(dy * 0.1));
}

// RenderConsole `calls` times over the frame already drawn: its mean time in
// milliseconds, with the GL state read at every call (readStateEachCall, as
// the console did before it kept what it read) or as known.
double WebTimeConsole(int calls, int readStateEachCall)
{
    const double start = emscripten_get_now();
    for (int i = 0; i < calls; i++) {
        if (readStateEachCall)
            application.console.GLStateChanged();
        application.console.RenderConsole();
    }
    return (emscripten_get_now() - start) / (calls > 0 ? calls : 1);
}

// Bound keys pressed since the files were last saved (WebFrame).
static unsigned int keysSeen = 0;
static double lastBoundKeyMs = 0.0;
static bool boundKeysUnsaved = false;

static void WebFrame()
{
    // Escape ends the desktop viewer; a page cannot close its tab, and in
    // one Escape gives the pointer back.
    application.running = true;
    try {
        application.RunFrame();
    } catch (const std::exception& e) {
        fprintf(stderr, "terrainview: a frame failed (%s)\n", e.what());
    }
    // The page counts Enter keys and the lines they may have run; files go
    // out at the end of the frame that ran them. A bound key may have set a
    // variable too: the files go out once the keys have been still for half
    // a second (a held W is one press; a flight over, one save).
    const double now = emscripten_get_now();
    if (application.closedKeysTaken != keysSeen) {
        keysSeen = application.closedKeysTaken;
        lastBoundKeyMs = now;
        boundKeysUnsaved = true;
    }
    const bool typed = EM_ASM_INT({ const n = Module.linesTyped || 0; Module.linesTyped = 0; return n; }) > 0;
    if (typed || (boundKeysUnsaved && now - lastBoundKeyMs >= 500.0)) {
        WebSaveFiles();
        boundKeysUnsaved = false;
    }
    EM_ASM({ if (Module.onFrame) Module.onFrame(); });
}

// InitGraphics for a WebGL 2 canvas: the window and the state the shader
// path draws with (the fixed pipeline's matrices and light are its own
// uniforms there).
static bool InitWebGraphics()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    application.screen = SDL_SetVideoMode(kWindowWidth, kWindowHeight, 32, SDL_OPENGL);
    if (!application.screen)
        return false;
    application.gl = QueryGLFeatures();
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    SDL_EnableUNICODE(1); // key events carry the character the console types
    return true;
}

static void StartViewer()
{
    if (chdir(kFilesDir) != 0)
        fprintf(stderr, "terrainview: no files folder; files last only until the page closes\n");
    if (!InitWebGraphics()) {
        fprintf(stderr, "terrainview: could not open the window: %s\n", SDL_GetError());
        return;
    }
    application.MakeFirstTerrain();
    // Not simulating an endless loop: this runs inside a JavaScript callback
    // (the files read), which must return normally.
    emscripten_set_main_loop(WebFrame, 0, 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebFilesReady()
{
    StartViewer();
}

int main(int, char**)
{
    // Emscripten starts with a umask of 0777: files the viewer writes would
    // be made unreadable (mode 0), even to itself after a reload. A shell's.
    umask(022);
    // IndexedDB is read asynchronously: the viewer starts when it is in.
    EM_ASM({
        // One write-back at a time; a save asked for meanwhile follows it.
        Module.syncFiles = function(done) {
            if (Module.syncing) {
                Module.syncAgain = true;
                return;
            }
            Module.syncing = true;
            FS.syncfs(false, function(error) {
                Module.syncing = false;
                if (error)
                    console.error("terrainview: files not saved: " + error);
                if (Module.syncAgain) {
                    Module.syncAgain = false;
                    Module.syncFiles();
                }
            });
        };
        const dir = UTF8ToString($0);
        FS.mkdirTree(dir);
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(error) {
            if (error)
                console.error("terrainview: saved files not read: " + error);
            Module.ccall("WebFilesReady", null, [], []);
        });
    }, kFilesDir);
    emscripten_exit_with_live_runtime();
    return 0;
}
