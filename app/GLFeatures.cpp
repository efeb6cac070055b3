// QueryGLFeatures: what the context offers beyond OpenGL 1.5, from its
// version string and, for older versions, its extension string.
#include "app/Application.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>

// Whether the space-separated list names the extension exactly (one name may
// begin another's).
static bool ListsExtension(const char* list, const char* name)
{
    const size_t length = strlen(name);
    for (const char* at = list ? strstr(list, name) : nullptr; at; at = strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

GLFeatures QueryGLFeatures()
{
    GLFeatures features;
    const char* version = (const char*)glGetString(GL_VERSION);
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    int major = 0, minor = 0;
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2)
        return features;
    features.baseVertex = major > 3 || (major == 3 && minor >= 2) ||
                          ListsExtension(extensions, "GL_ARB_draw_elements_base_vertex");
    features.framebuffers = major >= 3 || ListsExtension(extensions, "GL_ARB_framebuffer_object");
    features.fences = major > 3 || (major == 3 && minor >= 2) || ListsExtension(extensions, "GL_ARB_sync");
    return features;
}
