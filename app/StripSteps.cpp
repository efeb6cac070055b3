// DrawStripsInSteps (see the header).
#define GL_GLEXT_PROTOTYPES
#include "app/StripSteps.h"

#include <GL/glext.h>

// Mesa's llvmpipe bins the triangles of a frame into scenes of up to 36 MB
// that its rasterizer threads draw behind it. A scene that has been drawn
// keeps its memory until it is filled again, and the first idle scene is
// always the one filled next; so every scene once in flight at the same time
// stays resident for the rest of the run. The strips at 4097 with the whole
// terrain in view bin gigabytes a frame: sent at once, a dozen scenes or more
// were in flight whenever the rasterizers fell behind (a loaded machine), and
// 0.1 to 0.6 GB stayed after the switch back to the quadtree. Sent in steps of
// kStripStepVertices, each ended with a fence, and the binning held until the
// step before last is drawn, only two or three scenes are ever in flight; the
// rasterizers draw one step while the next is binned. Smaller steps keep less
// (32,768 vertices: nothing measurable), but every scene costs the
// rasterizer threads two rendezvous, which on a loaded machine made those
// frames a quarter slower; steps of this size keep the frame time.
static const int kStripStepVertices = 1 << 17;

void DrawStripsInSteps(const GLint* first, const GLsizei* count, GLsizei strips)
{
    GLsync drawn[2] = {nullptr, nullptr}; // the last two steps' fences, oldest first
    GLsizei begin = 0;
    while (begin < strips) {
        GLsizei end = begin;
        for (int vertices = 0; end < strips && vertices < kStripStepVertices; end++)
            vertices += count[end];
        if (drawn[0]) {
            glClientWaitSync(drawn[0], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            glDeleteSync(drawn[0]);
        }
        glMultiDrawArrays(GL_TRIANGLE_STRIP, first + begin, count + begin, end - begin);
        drawn[0] = drawn[1];
        drawn[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        begin = end;
    }
    for (GLsync fence : drawn)
        if (fence)
            glDeleteSync(fence);
}
