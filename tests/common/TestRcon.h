// A small RCON client for tests, with a packet writer and reader of its own
// (so a fault in the library's reader is not mirrored here). Non-blocking
// once connected: the server runs on the test's thread, between its reads.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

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

// A client socket.
struct RconTestClient {
    int fd = -1;
    std::string received; // bytes not yet taken as packets
    bool closed = false;  // the server closed the connection

    // receiveBuffer > 0: the socket's receive buffer, set before connecting
    // (a small one fills after a few kB, as a slow reader's would). from: the
    // loopback address it connects from (any 127.x.y.z), host order.
    explicit RconTestClient(int port, int receiveBuffer = 0, uint32_t from = 0)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            source.sin_addr.s_addr = htonl(from);
            EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)), 0) << strerror(errno);
        }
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

