// Shared by the remote console tests: the process's console with a remote
// console listening on a free loopback port, a clock the test moves, frames
// counted, and a small RCON client of its own (its own packet writer and
// reader, so a fault in the library's reader is not mirrored here). The
// server runs on the test's thread: every exchange is "send, run frames,
// read what arrived".
#pragma once

#include "tests/console/builtins_fixture.h"

#include "console/RemoteConsole.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

struct RconPacket {
    int32_t id;
    int32_t type;
    std::string body;
    bool operator==(const RconPacket& other) const
    {
        return id == other.id && type == other.type && body == other.body;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RconPacket& packet)
{
    return out << "{" << packet.id << ", " << packet.type << ", \"" << packet.body << "\"}";
}

inline void AppendInt(std::string& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((char)(((uint32_t)value >> (8 * i)) & 0xff));
}

inline int32_t IntAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (uint32_t)(unsigned char)bytes[at + i] << (8 * i);
    return (int32_t)value;
}

// A packet as the protocol writes it; size -1 computes it.
inline std::string Encode(int32_t id, int32_t type, const std::string& body, int32_t size = -1)
{
    std::string out;
    AppendInt(out, size == -1 ? (int32_t)body.size() + 10 : size);
    AppendInt(out, id);
    AppendInt(out, type);
    out += body;
    out += std::string(2, '\0');
    return out;
}

inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where));
    socklen_t length = sizeof(where);
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    close(fd);
    return ntohs(where.sin_port);
}

// A client socket; non-blocking once connected, as the server runs only
// between the test's reads.
struct RconTestClient {
    int fd = -1;
    std::string received; // bytes not yet taken as packets
    bool closed = false;  // the server closed the connection

    explicit RconTestClient(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons((uint16_t)port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Loopback connects complete in the kernel's backlog, before the
        // server accepts.
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)), 0) << strerror(errno);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        const int yes = 1; // small sends leave at once, as a slow client's would
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    }
    ~RconTestClient()
    {
        if (fd >= 0)
            close(fd);
    }
    RconTestClient(const RconTestClient&) = delete;

    void Send(const std::string& bytes)
    {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
    }
    void Drain()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
            if (got > 0) {
                received.append(buffer, (size_t)got);
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN))
                closed = true;
            return;
        }
    }
    // The whole packets received so far.
    std::vector<RconPacket> Take()
    {
        Drain();
        std::vector<RconPacket> packets;
        while (received.size() >= 4) {
            const int32_t size = IntAt(received, 0);
            EXPECT_GE(size, 10);
            EXPECT_LE(size, 4106);
            if (size < 10 || received.size() < 4 + (size_t)size)
                break;
            EXPECT_EQ(received.substr(4 + (size_t)size - 2, 2), std::string(2, '\0'));
            packets.push_back({IntAt(received, 4), IntAt(received, 8), received.substr(12, (size_t)size - 10)});
            received.erase(0, 4 + (size_t)size);
        }
        return packets;
    }
};

enum : int32_t { kResponseValue = 0, kExecCommand = 2, kAuthResponse = 2, kAuth = 3 };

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
