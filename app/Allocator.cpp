// KeepFrameMemory: the allocator settings the viewer runs with (main.cpp sets
// them before anything else; the frame benchmarks do the same, so that they
// time what the viewer costs).
//
// Mesa's software renderer allocates its buffers for every frame with malloc
// (about 10 MB a frame for a 4097 x 4097 terrain) and
// frees them before the frame ends. glibc gives a heap top of more than its
// trim threshold back to the kernel, so every frame grew the heap again and
// faulted the same pages in, each zeroed by the kernel (at 4097 x 4097: a
// trim per frame, 10,000 page faults a second, a quarter of the viewer's
// time). Fixed thresholds keep those pages in the heap, reused frame after
// frame, for about 10 MB more resident memory.
//
// GiveBackFreedMemory: the price of those thresholds is that memory freed
// below the trim threshold stays with the process. After the strips at 4097
// are drawn and given back, about 40 MB of the heap the driver used while it
// drew them stays resident; handed back once there, at the switch.
#include "app/Application.h"

#include <malloc.h>

void KeepFrameMemory()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void GiveBackFreedMemory()
{
#ifndef __EMSCRIPTEN__
    malloc_trim(0);
#endif // a WebAssembly memory never shrinks: nothing to give back there
}
