// QueryGLFeatures: what the context offers beyond OpenGL 1.5, from its
// version string and, for older versions, its extension string.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <cstring>

// Whether the space-separated list names the extension exactly (one name may
// begin another's).
static bool ListsExtension(const char* list, const char* name)
{
    const size_t length = strlen(name);
    // Each hit is checked for whole-word bounds; a partial hit such as "GL_ARB_sync" inside
    // "GL_ARB_sync_x" fails the end test, and the search resumes past it. A null list finds
    // nothing.
    for (const char* at = list ? strstr(list, name) : nullptr; at; at = strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// Not in forward-compatible or core-profile contexts (nor
// in 3.1 without GL_ARB_compatibility).
static bool HasFixedFunction(int number)
{
    // The number is major * 10 + minor, so 2.1 gives 21, below 30, where the fixed pipeline always
    // exists.
    if (number < 30)
        return true;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT)
        return false;
    // For 3.1 the extension has to be looked for by index through glGetStringi.
    if (number == 31) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; i++)
            if (strcmp((const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i), "GL_ARB_compatibility") == 0)
                return true;
        return false;
    }
    // From 3.2 on, only a core profile lacks the fixed pipeline.
    if (number >= 32) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        return (profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
    }
    // 3.0 that is not forward-compatible keeps it.
    return true;
}

GLFeatures QueryGLFeatures()
{
    GLFeatures features;
    const char* version = (const char*)glGetString(GL_VERSION);
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    // OpenGL ES has no fixed pipeline here; every other flag keeps its default.
    if (version && strncmp(version, "OpenGL ES", 9) == 0) {
        features.fixedFunction = false;
        return features;
    }
    int major = 0, minor = 0;
    // An unreadable version string leaves every feature at its default.
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2)
        return features;
    features.baseVertex = major > 3 || (major == 3 && minor >= 2) ||
                          ListsExtension(extensions, "GL_ARB_draw_elements_base_vertex");
    features.framebuffers = major >= 3 || ListsExtension(extensions, "GL_ARB_framebuffer_object");
    // For example, 4.6 passes 46 and takes the profile-mask check.
    features.fixedFunction = HasFixedFunction(major * 10 + minor);
    features.fences = major > 3 || (major == 3 && minor >= 2) || ListsExtension(extensions, "GL_ARB_sync");
    return features;
}
