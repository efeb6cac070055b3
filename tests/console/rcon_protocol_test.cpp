// The remote console's conversation with a well-behaved client: login, a
// command line run as typed (chains, aliases, wait) without the history, its
// lines as the answer, long answers split, the end-of-answer probe.
#include "tests/console/rcon_fixture.h"

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// "test.lines N": N numbered lines of 50 characters.
static bool PrintLines(std::vector<std::string>* args)
{
    const int count = args && !args->empty() ? std::stoi((*args)[0]) : 0;
    for (int i = 0; i < count; ++i)
        CurrentConsole->Printf("line %04d %040d", i, i);
    return true;
}

static std::string Lines(int first, int count)
{
    std::string text;
    char line[64];
    for (int i = first; i < first + count; ++i) {
        snprintf(line, sizeof(line), "line %04d %040d\n", i, i);
        text += line;
    }
    return text;
}

TEST(RemoteConsole, RunsALineAsTypedAndAnswersWithItsLines)
{
    RconRig rig;
    RconTestClient client(rig.remote.ListeningPort());
    rig.LogIn(client);
    const std::string address = rig.Address(client);
    EXPECT_TRUE(rig.Logged("rcon: " + address + " logged in"));
    Type(rig.console, "alias greet \"echo hello; echo world\"");
    const size_t historyBefore = std::count_if(rig.console.lines.begin(), rig.console.lines.end(),
                                               [](const ConsoleLine& line) { return line.kind == Command; });

    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"echo one; echo two", "one\ntwo\n"},
        {"greet", "hello\nworld\n"},
        {"console.LineSpacing", "console.LineSpacing = 2\n"},
        {"console.LineSpacing = 3", "console.LineSpacing = 3\n"},
        {"nosuch", "-console: nosuch: command not found\n"},
        {"", ""},
    };
    int32_t id = 10;
    for (const auto& c : cases) {
        rig.console.lines.clear();
        client.Send(Encode(++id, kExecCommand, c.line));
        EXPECT_EQ(rig.Await(client, 1), (std::vector<RconPacket>{{id, kResponseValue, c.answer}})) << c.line;
        // The log names the client; no echo of the commands, no history entry.
        std::vector<std::string> expected = {"rcon " + address + ": " + c.line};
        std::istringstream answer(c.answer);
        for (std::string line; std::getline(answer, line);)
            expected.push_back(line);
        EXPECT_EQ(rig.LogLines(), expected) << c.line;
    }
    EXPECT_EQ(rig.console.nLineSpacing, 3);
    const size_t historyAfter = std::count_if(rig.console.lines.begin(), rig.console.lines.end(),
                                              [](const ConsoleLine& line) { return line.kind == Command; });
    EXPECT_EQ(historyAfter, 0u) << "history lines before the cases: " << historyBefore;
}

// A line that waits is answered once it has finished, with everything it
// printed, and the probe a client sends behind it comes back after that.
TEST(RemoteConsole, AnswersAWaitingLineWhenItHasFinished)
{
    RconRig rig;
    RconTestClient client(rig.remote.ListeningPort());
    rig.LogIn(client);
    client.Send(Encode(7, kExecCommand, "echo before; wait 5; echo after"));
    client.Send(Encode(8, kResponseValue, ""));
    rig.Frames(4);
    EXPECT_TRUE(client.Take().empty());
    EXPECT_EQ(rig.Await(client, 2), (std::vector<RconPacket>{{7, kResponseValue, "before\nafter\n"},
                                                             {8, kResponseValue, ""}}));
    // The typed console goes on meanwhile: a typed line is not held by it.
    client.Send(Encode(9, kExecCommand, "wait 3; echo late"));
    rig.Frame();
    rig.console.lines.clear();
    Type(rig.console, "echo typed");
    EXPECT_EQ(rig.LogLines(), (std::vector<std::string>{"typed", "echo typed"}));
    EXPECT_EQ(rig.Await(client, 1), (std::vector<RconPacket>{{9, kResponseValue, "late\n"}}));
}

// Long answers: packets of at most 4096 body bytes, cut after a line, in
// order, all with the request's id; the probe after the last.
TEST(RemoteConsole, SplitsLongAnswersIntoPackets)
{
    RconRig rig;
    RegisterCVar<CommandFunction>("test.lines", PrintLines);
    RconTestClient client(rig.remote.ListeningPort());
    rig.LogIn(client);
    // 80 lines of 51 bytes fit in 4096, 81 do not.
    const struct {
        int lines;
        size_t packets;
    } cases[] = {{80, 1}, {81, 2}, {400, 5}};
    for (const auto& c : cases) {
        const int count = c.lines;
        client.Send(Encode(count, kExecCommand, "test.lines " + std::to_string(count)));
        client.Send(Encode(-5, kResponseValue, ""));
        std::vector<RconPacket> packets = rig.Await(client, c.packets + 1, 40);
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(packets.back(), (RconPacket{-5, kResponseValue, ""}));
        packets.pop_back();
        std::string answer;
        for (const RconPacket& packet : packets) {
            EXPECT_EQ(packet.id, count);
            EXPECT_EQ(packet.type, kResponseValue);
            EXPECT_LE(packet.body.size(), 4096u);
            EXPECT_EQ(packet.body.back(), '\n');
            answer += packet.body;
        }
        EXPECT_EQ(packets.size(), c.packets) << count;
        EXPECT_EQ(answer, Lines(0, count)) << count;
    }
}

// A client reads one packet per frame at most, and a frame carries one packet
// to it: the auth's two answers come in two frames, so clients that take
// each read as one packet see them apart.
TEST(RemoteConsole, SendsOnePacketPerFrameToAClient)
{
    RconRig rig;
    RconTestClient client(rig.remote.ListeningPort());
    client.Send(Encode(3, kAuth, "hunter2") + Encode(4, kExecCommand, "echo a"));
    const std::vector<std::vector<RconPacket>> frames = {
        {{3, kResponseValue, ""}}, {{3, kAuthResponse, ""}}, {{4, kResponseValue, "a\n"}}};
    for (const std::vector<RconPacket>& expected : frames) {
        rig.Frame();
        usleep(1000);
        EXPECT_EQ(client.Take(), expected);
    }
}
