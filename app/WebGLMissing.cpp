// Desktop OpenGL entry points that WebGL 2 does not have, for the browser
// build. The viewer's shared code names them on paths a WebGL context never
// takes: the fixed-function scene (gl.fixedFunction is false there, so the
// shader path draws) and desktop-only switches (polygon mode, primitive
// restart's index, fragment output binding: skipped where the context is
// OpenGL ES), and terrain.drape's texturing and texture read-back (there is
// no drape without GDAL). They stand in so that code links unchanged, and say once on
// stderr if one is ever reached, which would be a fault to mend.
// gluErrorString is reachable (a frame's GL error) and answers.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>

static void Unavailable(const char* name)
{
    static const char* said = nullptr;
    if (said != name)
        fprintf(stderr, "terrainview: %s is not in WebGL 2 and did nothing\n", name);
    said = name;
}

#define TERRAINVIEW_MISSING(name, arguments) \
    extern "C" void name arguments { Unavailable(#name); }

TERRAINVIEW_MISSING(glBegin, (GLenum))
TERRAINVIEW_MISSING(glEnd, (void))
TERRAINVIEW_MISSING(glCallList, (GLuint))
TERRAINVIEW_MISSING(glNewList, (GLuint, GLenum))
TERRAINVIEW_MISSING(glEndList, (void))
TERRAINVIEW_MISSING(glColor3f, (GLfloat, GLfloat, GLfloat))
TERRAINVIEW_MISSING(glColor3fv, (const GLfloat*))
TERRAINVIEW_MISSING(glNormal3f, (GLfloat, GLfloat, GLfloat))
TERRAINVIEW_MISSING(glVertex3f, (GLfloat, GLfloat, GLfloat))
TERRAINVIEW_MISSING(glVertex3fv, (const GLfloat*))
TERRAINVIEW_MISSING(glColorPointer, (GLint, GLenum, GLsizei, const GLvoid*))
TERRAINVIEW_MISSING(glNormalPointer, (GLenum, GLsizei, const GLvoid*))
TERRAINVIEW_MISSING(glEnableClientState, (GLenum))
TERRAINVIEW_MISSING(glDisableClientState, (GLenum))
TERRAINVIEW_MISSING(glFogf, (GLenum, GLfloat))
TERRAINVIEW_MISSING(glFogfv, (GLenum, const GLfloat*))
TERRAINVIEW_MISSING(glFogi, (GLenum, GLint))
TERRAINVIEW_MISSING(glPushAttrib, (GLbitfield))
TERRAINVIEW_MISSING(glPopAttrib, (void))
TERRAINVIEW_MISSING(glPushMatrix, (void))
TERRAINVIEW_MISSING(glPopMatrix, (void))
TERRAINVIEW_MISSING(glTranslatef, (GLfloat, GLfloat, GLfloat))
TERRAINVIEW_MISSING(glPolygonMode, (GLenum, GLenum))
TERRAINVIEW_MISSING(glPrimitiveRestartIndex, (GLuint))
TERRAINVIEW_MISSING(glBindFragDataLocation, (GLuint, GLuint, const GLchar*))
TERRAINVIEW_MISSING(glMultiDrawElementsBaseVertex,
                    (GLenum, const GLsizei*, GLenum, const void* const*, GLsizei, const GLint*))
TERRAINVIEW_MISSING(glTexEnvi, (GLenum, GLenum, GLint))
TERRAINVIEW_MISSING(glTexGeni, (GLenum, GLenum, GLint))
TERRAINVIEW_MISSING(glTexGenfv, (GLenum, GLenum, const GLfloat*))
TERRAINVIEW_MISSING(glGetTexImage, (GLenum, GLint, GLenum, GLenum, GLvoid*))
TERRAINVIEW_MISSING(gluLookAt, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble,
                                GLdouble, GLdouble))

extern "C" GLuint glGenLists(GLsizei)
{
    Unavailable("glGenLists");
    return 0;
}

extern "C" const GLubyte* gluErrorString(GLenum error)
{
    static char text[32];
    snprintf(text, sizeof(text), "GL error 0x%04x", (unsigned)error);
    return (const GLubyte*)text;
}
