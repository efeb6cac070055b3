// LD_PRELOAD library that times an unmodified SDL 1.2 program's frames at
// SDL_GL_SwapBuffers, the moment each frame is handed to the window.
//
//   SWAP_TIMER_START  when the program was started, seconds since the epoch
//                     with microseconds (bash's $EPOCHREALTIME, taken just
//                     before exec)
//   SWAP_TIMER_OUT    file that receives one line, written once: the
//                     milliseconds from start to the end of the first swap,
//                     and the processor time the process used until then
//                     (all its threads, user and system), in milliseconds
//   SWAP_TIMER_LOG    file that receives the end of every swap, one line
//                     each, seconds since the epoch with microseconds (the
//                     clock of $EPOCHREALTIME, so a script can cut the log
//                     at the moments it acted); written at exit, so that no
//                     frame pays for a write
//   SWAP_TIMER_COUNT  file the number of swaps so far is kept in, as a
//                     64-bit integer in the machine's order (mapped, so that
//                     counting costs no call): a script waits on it for the
//                     program to draw again
//
// The real swap is called first: the frame counts once it has been handed to
// the window. The wall clock, not the monotonic one, because the start and
// the script's moments come from the shell.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Two hours at 100 frames a second; 5.8 MB of zero pages, touched only as
// the frames come.
static const int kMaxSwaps = 720000;
static double swapTimes[kMaxSwaps];
static int swaps = 0;
static long long* swapCount = nullptr;

static long long* MapCounter()
{
    const char* path = getenv("SWAP_TIMER_COUNT");
    if (!path)
        return nullptr;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return nullptr;
    void* p = MAP_FAILED;
    if (ftruncate(fd, sizeof(long long)) == 0)
        p = mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : (long long*)p;
}

static double Now()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

static void WriteFirstSwap(double now)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    const char* start = getenv("SWAP_TIMER_START");
    const char* out = getenv("SWAP_TIMER_OUT");
    if (!start || !out)
        return;
    std::FILE* file = std::fopen(out, "w");
    if (file) {
        std::fprintf(file, "%.1f %.1f\n", (now - atof(start)) * 1000.0, cpuMs);
        std::fclose(file);
    }
}

extern "C" void SDL_GL_SwapBuffers(void)
{
    static void (*real)(void) = nullptr;
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    const double now = Now();
    if (swaps == 0) {
        WriteFirstSwap(now);
        swapCount = MapCounter();
    }
    if (swaps < kMaxSwaps)
        swapTimes[swaps] = now;
    swaps++;
    if (swapCount)
        *swapCount = swaps;
}

__attribute__((destructor)) static void WriteSwapLog()
{
    const char* path = getenv("SWAP_TIMER_LOG");
    if (!path)
        return;
    std::FILE* file = std::fopen(path, "w");
    if (!file)
        return;
    for (int i = 0; i < swaps && i < kMaxSwaps; i++)
        std::fprintf(file, "%.6f\n", swapTimes[i]);
    std::fclose(file);
}
