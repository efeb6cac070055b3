// LD_PRELOAD library that times an unmodified SDL 1.2 program's first frame
// on screen: the first SDL_GL_SwapBuffers to return.
//
//   SWAP_TIMER_START  when the program was started, seconds since the epoch
//                     with microseconds (bash's $EPOCHREALTIME, taken just
//                     before exec)
//   SWAP_TIMER_OUT    file that receives the milliseconds from start to the
//                     end of the first swap, one line, written once
//
// The real swap is called first: the frame counts once it has been handed to
// the window. Later swaps pass straight through. The wall clock, not the
// monotonic one, because the start comes from the shell.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapBuffers(void)
{
    static void (*real)(void) = nullptr;
    static int timed = 0;
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    if (timed)
        return;
    timed = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* start = getenv("SWAP_TIMER_START");
    const char* out = getenv("SWAP_TIMER_OUT");
    if (!start || !out)
        return;
    const double ms = ((double)now.tv_sec + now.tv_nsec * 1e-9 - atof(start)) * 1000.0;
    std::FILE* file = std::fopen(out, "w");
    if (file) {
        std::fprintf(file, "%.1f\n", ms);
        std::fclose(file);
    }
}
