// Hostile and broken clients: each gets its answer (closed with a Log line
// naming it, refused, locked out), the frames go on, and the console's files
// stay as they were.
#include "tests/console/rcon_fixture.h"

#include <dirent.h>
#include <map>

// Every file of the working directory (the console's files live there).
static std::map<std::string, std::string> Files()
{
    std::map<std::string, std::string> files;
    DIR* const dir = opendir(".");
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2)
            files[entry->d_name] = ReadFile(entry->d_name);
    closedir(dir);
    return files;
}

// Files of the console that exist before the traffic, as a user's would.
static void WriteUserFiles(DropConsole& console)
{
    Type(console, "echo some history");
    console.HistorySave("");
    console.SettingsSave("");
}

TEST(RemoteConsoleHostile, BrokenPacketsCloseTheConnectionWithALogLine)
{
    RconRig rig;
    WriteUserFiles(rig.console);
    const std::map<std::string, std::string> before = Files();
    const std::string noNul = Encode(1, kAuth, "hunter2").replace(19, 1, "x"); // the body's NUL
    const std::string noTrailer = Encode(1, kAuth, "hunter2").replace(20, 1, "x");
    const struct {
        const char* name;
        bool logIn;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"size 9", false, Encode(1, kAuth, "", 9), "a packet size outside 10..4106"},
        {"size 4107", false, Encode(1, kAuth, "", 4107), "a packet size outside 10..4106"},
        {"size -1", false, Encode(1, kAuth, "", -1).replace(0, 4, "\xff\xff\xff\xff"),
         "a packet size outside 10..4106"},
        {"size 2^31-1", true, Encode(1, kExecCommand, "", 0x7fffffff), "a packet size outside 10..4106"},
        {"no NUL", false, noNul, "a packet body without its NUL"},
        {"no trailer", true, noTrailer, "a packet body without its NUL"},
        {"type 7", true, Encode(1, 7, "echo x"), "unknown packet type 7"},
        {"type -2", false, Encode(1, -2, ""), "unknown packet type -2"},
        {"command before auth", false, Encode(1, kExecCommand, "echo x"), "a command before logging in"},
        {"probe before auth", false, Encode(1, kResponseValue, ""), "a command before logging in"},
    };
    for (const auto& c : cases) {
        RconTestClient client(rig.remote.ListeningPort());
        if (c.logIn)
            rig.LogIn(client);
        const int frames = rig.frames;
        client.Send(c.bytes);
        EXPECT_TRUE(rig.AwaitClose(client)) << c.name;
        EXPECT_TRUE(rig.Logged("rcon: " + rig.Address(client) + " closed: " + c.why)) << c.name;
        EXPECT_LE(rig.frames - frames, 3) << c.name;
        EXPECT_FALSE(rig.Logged("x")) << c.name; // nothing ran
    }
    EXPECT_EQ(rig.remote.ClientCount(), 0);
    EXPECT_EQ(Files(), before);
}

// A packet one byte a (test) second, with frames in between: nothing waits for
// it, the client is not idle while it sends, and the whole packet runs.
TEST(RemoteConsoleHostile, APacketSentByteByByteHoldsNoFrame)
{
    RconRig rig;
    RconTestClient client(rig.remote.ListeningPort());
    rig.LogIn(client);
    const std::string packet = Encode(5, kExecCommand, "echo slow");
    std::vector<RconPacket> answer;
    for (size_t i = 0; i < packet.size(); ++i) {
        client.Send(packet.substr(i, 1));
        usleep(20000); // on the wire for real, the test's clock a second on
        rig.seconds += 1.0;
        for (int frame = 0; frame < 3; ++frame) {
            const int frames = rig.frames;
            rig.Frame();
            EXPECT_EQ(rig.frames, frames + 1);
            for (const RconPacket& got : client.Take())
                answer.push_back(got);
        }
        if (i + 1 < packet.size()) {
            EXPECT_TRUE(answer.empty()) << i;
        }
    }
    EXPECT_EQ(answer, (std::vector<RconPacket>{{5, kResponseValue, "slow\n"}}));
    EXPECT_FALSE(client.closed);
}

TEST(RemoteConsoleHostile, SilentClientsAreClosedAfterSixtySeconds)
{
    RconRig rig;
    RconTestClient loggedIn(rig.remote.ListeningPort());
    rig.LogIn(loggedIn);
    RconTestClient halfPacket(rig.remote.ListeningPort());
    halfPacket.Send(Encode(1, kAuth, "hunter2").substr(0, 6));
    rig.Frames(2);
    rig.seconds += 59.0;
    rig.Frames(2);
    EXPECT_EQ(rig.remote.ClientCount(), 2);
    rig.seconds += 1.5;
    EXPECT_TRUE(rig.AwaitClose(loggedIn));
    EXPECT_TRUE(rig.AwaitClose(halfPacket));
    EXPECT_TRUE(rig.Logged("rcon: " + rig.Address(loggedIn) + " closed: idle for 60 s"));
    EXPECT_TRUE(rig.Logged("rcon: " + rig.Address(halfPacket) + " closed: idle for 60 s"));
}

// A hundred connections at once: eight are served, the rest closed at once.
TEST(RemoteConsoleHostile, AHundredConnectionsLeaveEightClients)
{
    RconRig rig;
    std::vector<std::unique_ptr<RconTestClient>> clients;
    for (int i = 0; i < 100; ++i)
        clients.emplace_back(new RconTestClient(rig.remote.ListeningPort()));
    rig.Frames(6);
    int open = 0;
    for (auto& client : clients) {
        client->Take();
        open += !client->closed;
    }
    EXPECT_EQ(open, 8);
    EXPECT_EQ(rig.remote.ClientCount(), 8);
    int refused = 0;
    for (const std::string& line : rig.LogLines()) {
        int count = 0;
        if (sscanf(line.c_str(), "rcon: refused %d connection", &count) == 1)
            refused += count;
    }
    EXPECT_EQ(refused, 92);
    // The eight are served.
    for (auto& client : clients)
        if (!client->closed)
            rig.LogIn(*client);
}

// Three wrong passwords refuse the address for 30 s, even with the right one;
// the refusal and its Log line come first.
TEST(RemoteConsoleHostile, WrongPasswordsLockTheAddressOut)
{
    RconRig rig;
    WriteUserFiles(rig.console);
    const std::map<std::string, std::string> before = Files();
    RconTestClient client(rig.remote.ListeningPort());
    for (int32_t id = 1; id <= 3; ++id) {
        client.Send(Encode(id, kAuth, id == 2 ? "hunter" : "hunter2x"));
        EXPECT_EQ(rig.Await(client, 2), (std::vector<RconPacket>{{id, kResponseValue, ""}, {-1, kAuthResponse, ""}}));
    }
    EXPECT_TRUE(rig.AwaitClose(client));
    const std::string address = rig.Address(client);
    EXPECT_TRUE(rig.Logged("rcon: " + address + ": wrong password"));
    EXPECT_TRUE(rig.Logged("rcon: " + address + ": wrong password 3 times: its address is refused for 30 s"));

    // A flood of further attempts, the right password among them: all refused.
    for (int i = 0; i < 20; ++i) {
        RconTestClient again(rig.remote.ListeningPort());
        again.Send(Encode(1, kAuth, "hunter2"));
        EXPECT_TRUE(rig.AwaitClose(again));
        for (const RconPacket& packet : again.Take())
            EXPECT_NE(packet.type, kAuthResponse);
    }
    rig.seconds += 29.0;
    {
        RconTestClient again(rig.remote.ListeningPort());
        EXPECT_TRUE(rig.AwaitClose(again));
    }
    rig.seconds += 1.5;
    RconTestClient later(rig.remote.ListeningPort());
    rig.LogIn(later);
    EXPECT_EQ(Files(), before);
}

// Wrong passwords far apart do not lock anyone out; a right one clears them.
TEST(RemoteConsoleHostile, FailuresFarApartOrClearedDoNotLock)
{
    RconRig rig;
    RconTestClient client(rig.remote.ListeningPort());
    const std::vector<RconPacket> refused = {{1, kResponseValue, ""}, {-1, kAuthResponse, ""}};
    for (int i = 0; i < 4; ++i) {
        client.Send(Encode(1, kAuth, "wrong"));
        EXPECT_EQ(rig.Await(client, 2), refused);
        rig.seconds += 31.0;
        rig.Frames(1);
    }
    client.Send(Encode(1, kAuth, "wrong"));
    EXPECT_EQ(rig.Await(client, 2), refused);
    rig.LogIn(client);
    client.Send(Encode(1, kAuth, "wrong"));
    EXPECT_EQ(rig.Await(client, 2), refused);
    client.Send(Encode(1, kAuth, "wrong"));
    EXPECT_EQ(rig.Await(client, 2), refused);
    rig.LogIn(client);
    EXPECT_FALSE(client.closed);
}

// "test.numbers N": N numbered lines of 50 characters.
static bool PrintNumbers(std::vector<std::string>* args)
{
    const int count = args && !args->empty() ? std::stoi((*args)[0]) : 0;
    for (int i = 0; i < count; ++i)
        CurrentConsole->Printf("line %04d %040d", i, i);
    return true;
}

// A reader too slow for its answer (a small receive buffer, nothing read for
// a hundred frames) gets the rest later, whole and in order: the kernel takes
// parts of packets, and the remainder waits for the next frames. A client that
// leaves in the middle of an answer (reset, so the next send fails) is closed
// with a Log line, and the program (no SIGPIPE) goes on.
TEST(RemoteConsoleHostile, SlowReadersGetAllAndLeaversAreClosed)
{
    RconRig rig;
    ConsoleVars::RegisterCVar<ConsoleVars::CommandFunction>("test.numbers", PrintNumbers);
    std::string expected;
    char line[64];
    for (int i = 0; i < 4000; ++i) {
        snprintf(line, sizeof(line), "line %04d %040d\n", i, i);
        expected += line;
    }

    // 24 requests of 200 kB unread: more than the kernel holds for a reader
    // that takes nothing (its send buffer grows to 4 MB on loopback).
    const int kRequests = 24;
    RconTestClient slow(rig.remote.ListeningPort(), 2048);
    rig.LogIn(slow);
    for (int request = 0; request < kRequests; ++request)
        slow.Send(Encode(request, kExecCommand, "test.numbers 4000"));
    slow.Send(Encode(99, kResponseValue, ""));
    rig.Frames(1500);
    std::vector<RconPacket> packets = rig.Await(slow, kRequests * 51 + 1, 4000);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back(), (RconPacket{99, kResponseValue, ""}));
    packets.pop_back();
    std::vector<std::string> answers(kRequests);
    int lastId = 0;
    for (const RconPacket& packet : packets) {
        ASSERT_GE(packet.id, lastId);
        ASSERT_LT(packet.id, kRequests);
        lastId = packet.id;
        answers[packet.id] += packet.body;
    }
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, expected);
    EXPECT_EQ(rig.remote.ClientCount(), 1);

    RconTestClient leaver(rig.remote.ListeningPort(), 2048);
    rig.LogIn(leaver);
    const std::string address = rig.Address(leaver);
    leaver.Send(Encode(9, kExecCommand, "test.numbers 4000"));
    rig.Frames(3);
    const linger reset = {1, 0};
    setsockopt(leaver.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(leaver.fd);
    leaver.fd = -1;
    const int before = rig.frames;
    for (int i = 0; i < 50 && rig.remote.ClientCount() > 1; ++i)
        rig.Frame();
    EXPECT_EQ(rig.remote.ClientCount(), 1);
    EXPECT_LT(rig.frames - before, 50);
    bool logged = false;
    for (const std::string& text : rig.LogLines())
        logged = logged || text.rfind("rcon: " + address + " closed: ", 0) == 0;
    EXPECT_TRUE(logged);

    slow.Send(Encode(10, kExecCommand, "echo still here"));
    EXPECT_EQ(rig.Await(slow, 1), (std::vector<RconPacket>{{10, kResponseValue, "still here\n"}}));
}

// Every loopback address is one address to the lock-out: a program that
// moves on to 127.0.0.3, 127.0.0.4, ... after its three failures gets no
// further tries, and the right password from another of them is refused too.
TEST(RemoteConsoleHostile, LoopbackAddressesShareOneLockOut)
{
    RconRig rig;
    const int port = rig.remote.ListeningPort();
    const uint32_t firstFrom = 0x7f000002u; // 127.0.0.2
    std::string third; // "127.0.0.4:PORT"
    for (uint32_t from = firstFrom; from < firstFrom + 3; ++from) {
        RconTestClient client(port, 0, from);
        client.Send(Encode(1, kAuth, "wrong"));
        EXPECT_EQ(rig.Await(client, 2), (std::vector<RconPacket>{{1, kResponseValue, ""}, {-1, kAuthResponse, ""}}));
        sockaddr_in where{};
        socklen_t length = sizeof(where);
        getsockname(client.fd, reinterpret_cast<sockaddr*>(&where), &length);
        third = "127.0.0." + std::to_string(from & 0xff) + ":" + std::to_string(ntohs(where.sin_port));
    }
    EXPECT_TRUE(rig.Logged("rcon: " + third + ": wrong password 3 times: its address is refused for 30 s"));
    for (uint32_t from : {firstFrom + 3, 0x7f000001u, 0x7f0a0b0cu}) {
        RconTestClient again(port, 0, from);
        again.Send(Encode(1, kAuth, "hunter2"));
        EXPECT_TRUE(rig.AwaitClose(again)) << std::hex << from;
        for (const RconPacket& packet : again.Take())
            EXPECT_NE(packet.type, kAuthResponse) << std::hex << from;
    }
    rig.seconds += 31.0;
    RconTestClient later(port, 0, firstFrom + 4);
    rig.LogIn(later);
}
