// SaveScreenshots: the frame just drawn, read before the swap, as a PNG for
// every screenshot asked for since the last frame.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"

#include "terrain/Png.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <sys/stat.h>

// The first of screenshot-0001.png, screenshot-0002.png, ... that does not
// exist (a dangling link counts as existing: it is never written through).
static std::string FreeScreenshotName()
{
    char name[32];
    struct stat st;
    for (int n = 1;; n++) {
        snprintf(name, sizeof(name), "screenshot-%04d.png", n);
        if (lstat(name, &st) != 0)
            return name;
    }
}

#ifdef __EMSCRIPTEN__
// WebGL: the canvas's drawing buffer is what the default framebuffer reads,
// and RGBA bytes are the one format every WebGL context reads.
static void ReadDrawnFrame(unsigned char* rgb, bool)
{
    static unsigned char rgba[kWindowWidth * kWindowHeight * 4];
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int i = 0; i < kWindowWidth * kWindowHeight; i++)
        for (int c = 0; c < 3; c++)
            rgb[3 * i + c] = rgba[4 * i + c];
}
#else
// The picture in the buffer this frame is drawn into, bottom row first. With
// framebuffer objects that is SDL's own, copied to the window's back buffer
// only at the swap; the window's buffers (GL_FRONT, GL_BACK) cannot even be
// named while it is bound. Without them the read buffer is already the one
// drawn into (the back buffer). Every read setting touched is put back.
static void ReadDrawnFrame(unsigned char* rgb, bool framebuffers)
{
    GLint alignment;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!framebuffers) {
        glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        return;
    }
    GLint drawFramebuffer, readFramebuffer;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)drawFramebuffer);
    GLint drawBuffer, readBuffer;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer((GLenum)drawBuffer);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glReadBuffer((GLenum)readBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
}
#endif

void Application::SaveScreenshots()
{
    static unsigned char rgb[kWindowWidth * kWindowHeight * 3];
    ReadDrawnFrame(rgb, gl.framebuffers);

    std::string png, reason = "the PNG encoder failed";
    const bool encoded = EncodePng(rgb, kWindowWidth, kWindowHeight, 3, 8, true, png);
    for (const std::string& asked : screenshotNames) {
        const std::string name = asked.empty() ? FreeScreenshotName() : asked;
        if (encoded && SaveWholeFile(name, png, reason))
            console.Printf("Saved screenshot %s", name.c_str());
        else
            console.PrintError("Error: could not save screenshot \"%s\": %s.", name.c_str(), reason.c_str());
    }
    screenshotNames.clear();
}
