// LD_PRELOAD library that times an unmodified SDL 1.2 program's first frame
// on screen: the first SDL_GL_SwapBuffers to return.
//
//   SWAP_TIMER_START  when the program was started, seconds since the epoch
//                     with microseconds (bash's $EPOCHREALTIME, taken just
//                     before exec)
//   SWAP_TIMER_OUT    file that receives one line, written once: the
//                     milliseconds from start to the end of the first swap,
//                     and the processor time the process used until then
//                     (all its threads, user and system), in milliseconds
//
// The real swap is called first: the frame counts once it has been handed to
// the window. Later swaps pass straight through. The wall clock, not the
// monotonic one, because the start comes from the shell.
#include <dlfcn.h>
#include <sys/resource.h>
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
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    const char* start = getenv("SWAP_TIMER_START");
    const char* out = getenv("SWAP_TIMER_OUT");
    if (!start || !out)
        return;
    const double ms = ((double)now.tv_sec + now.tv_nsec * 1e-9 - atof(start)) * 1000.0;
    std::FILE* file = std::fopen(out, "w");
    if (file) {
        std::fprintf(file, "%.1f %.1f\n", ms, cpuMs);
        std::fclose(file);
    }
}
