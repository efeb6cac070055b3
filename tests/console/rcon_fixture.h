// Shared by the remote console tests: the process's console with a remote
// console listening on a free loopback port, a clock the test moves, frames
// counted, and the test client (tests/common/TestRcon.h). The server runs on
// the test's thread: every exchange is "send, run frames, read what arrived".
#pragma once

#include "tests/console/builtins_fixture.h"

#include "console/RemoteConsole.h"

#include "tests/common/TestRcon.h"

// The console of the process with its remote console listening.
struct RconRig {
    DropConsole& console;
    RemoteConsole remote;
    double seconds = 1000.0; // the remote console's clock
    int frames = 0;

    RconRig() : console(TestConsole()), remote(console)
    {
        remote.getSeconds = [](void* rig) { return static_cast<RconRig*>(rig)->seconds; };
        remote.clockUserData = this;
        remote.sPassword = "hunter2";
        remote.nPort = FreeLoopbackPort();
        Frame();
        EXPECT_TRUE(remote.IsListening());
    }
    // One frame of a program: the remote console's turn, then the frame
    // that ends waits.
    void Frame()
    {
        remote.Poll();
        console.AdvanceFrame();
        ++frames;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until the client has `count` packets (at most `limit` frames).
    std::vector<RconPacket> Await(RconTestClient& client, size_t count, int limit = 20)
    {
        std::vector<RconPacket> packets;
        for (int i = 0; i < limit && packets.size() < count; ++i) {
            Frame();
            for (const RconPacket& packet : client.Take())
                packets.push_back(packet);
        }
        return packets;
    }
    // Frames until the server closed the client (at most `limit` frames).
    bool AwaitClose(RconTestClient& client, int limit = 10)
    {
        for (int i = 0; i < limit && !client.closed; ++i) {
            Frame();
            client.Take();
        }
        return client.closed;
    }
    void LogIn(RconTestClient& client)
    {
        client.Send(Encode(1, kAuth, "hunter2"));
        ASSERT_EQ(Await(client, 2), (std::vector<RconPacket>{{1, kResponseValue, ""}, {1, kAuthResponse, ""}}));
    }
    // The log's shown lines, oldest first.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> shown;
        for (auto line = console.lines.rbegin(); line != console.lines.rend(); ++line)
            if (line->display)
                shown.push_back(line->text);
        return shown;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : LogLines())
            if (line == text)
                return true;
        return false;
    }
    std::string Address(const RconTestClient& client) const
    {
        sockaddr_in where{};
        socklen_t length = sizeof(where);
        getsockname(client.fd, reinterpret_cast<sockaddr*>(&where), &length);
        return "127.0.0.1:" + std::to_string(ntohs(where.sin_port));
    }
};
