// SaveScreenshots: the frame just drawn, read before the swap, as a PNG for
// every screenshot asked for since the last frame.
#include "app/Application.h"

#include "terrain/Png.h"

#include <GL/gl.h>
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

void Application::SaveScreenshots()
{
    static unsigned char rgb[kWindowWidth * kWindowHeight * 3];
    GLint alignment;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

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
