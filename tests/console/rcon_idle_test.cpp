// The remote console's Poll allocates nothing while nothing happens: no
// listener, a listener without clients, clients that are quiet (logged in,
// or half-way through a packet). Every allocation of this test binary is
// counted (the replacement operator new only counts and calls malloc).
#include "tests/console/rcon_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

static std::atomic<long> allocations{0};

void* operator new(size_t size)
{
    ++allocations;
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

static long AllocationsOfPolls(RemoteConsole& remote, int polls)
{
    const long before = allocations;
    for (int i = 0; i < polls; ++i)
        remote.Poll();
    return allocations - before;
}

// A login's answers are allocated: the count is not blind.
static long AllocationsOfPollsWithTraffic(RconRig& rig)
{
    RconTestClient client(rig.remote.ListeningPort());
    client.Send(Encode(1, kAuth, "hunter2"));
    return AllocationsOfPolls(rig.remote, 3);
}

TEST(RemoteConsoleIdle, PollAllocatesNothingWhileNothingHappens)
{
    RconRig rig;
    EXPECT_GT(AllocationsOfPollsWithTraffic(rig), 0) << "the count sees the library's allocations";
    rig.Frames(5); // that client's departure, logged
    const int port = rig.remote.ListeningPort();
    EXPECT_EQ(AllocationsOfPolls(rig.remote, 100), 0) << "listening, no client";

    std::vector<std::unique_ptr<RconTestClient>> clients;
    for (int i = 0; i < 7; ++i) {
        clients.emplace_back(new RconTestClient(port));
        rig.LogIn(*clients.back());
    }
    clients.emplace_back(new RconTestClient(port));
    clients.back()->Send(Encode(1, kAuth, "hunter2").substr(0, 7));
    rig.Frames(3);
    EXPECT_EQ(rig.remote.ClientCount(), 8);
    EXPECT_EQ(AllocationsOfPolls(rig.remote, 100), 0) << "eight quiet clients";

    rig.remote.nPort = 0;
    rig.Frame();
    EXPECT_EQ(AllocationsOfPolls(rig.remote, 100), 0) << "off";
}
