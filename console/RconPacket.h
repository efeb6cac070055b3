// The Source RCON protocol's packets, private to the remote console (and its
// fuzz target): little-endian int32 size, int32 id, int32 type, the body and
// its NUL, an empty trailer byte. The size counts what follows it: 10 bytes
// and the body.
//
//   ReadRconPacket    one packet from the front of the bytes received
//   WriteRconPacket   one packet appended to the bytes to send
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Rcon {

enum : int32_t {
    kResponseValue = 0, // answer text (client to server: the end-of-answer probe)
    kAuthResponse = 2,  // the server's verdict on an auth: id -1 is a refusal
    kExecCommand = 2,   // client to server: a command line
    kAuth = 3,          // client to server: the password
};
const int32_t kAuthRefused = -1;
const size_t kMaxBody = 4096;
const int32_t kMinSize = 10;
const int32_t kMaxSize = (int32_t)kMaxBody + 10;
const size_t kMaxPacketBytes = 4 + (size_t)kMaxSize;

enum class ReadResult {
    NeedMore,     // no whole packet yet (the size read so far is acceptable)
    Packet,       // packet holds one; its bytes end at `consumed`
    BadSize,      // the size is below kMinSize or above kMaxSize
    NoTerminator, // the body's NUL or the trailer byte is not 0
};

struct Packet {
    int32_t size = 0;
    int32_t id = 0;
    int32_t type = 0;
    const char* body = nullptr; // into the bytes read; bodyLength bytes, then NUL
    size_t bodyLength = 0;      // up to the first NUL
    size_t consumed = 0;        // 4 + size
};

// Reads the packet at the front of bytes[0..length). Packet: packet points into
// bytes. BadSize and NoTerminator: the stream can not be read on.
ReadResult ReadRconPacket(const unsigned char* bytes, size_t length, Packet& packet);

// Appends one packet with body[0..bodyLength) (at most kMaxBody bytes) to out.
void WriteRconPacket(std::string& out, int32_t id, int32_t type, const char* body, size_t bodyLength);

} // namespace Rcon
