// The Source RCON packet format: reading a packet from received bytes, writing
// one to send. Both little-endian whatever the machine.
#include "console/RconPacket.h"

#include <cstring>

namespace Rcon {

static int32_t ReadInt32(const unsigned char* bytes)
{
    const uint32_t value = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
                           ((uint32_t)bytes[3] << 24);
    int32_t result;
    memcpy(&result, &value, sizeof(result));
    return result;
}

static void AppendInt32(std::string& out, int32_t value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        out.push_back((char)((bits >> (8 * i)) & 0xff));
}

// The size is judged as soon as its four bytes are in, so a client announcing
// a packet it may never send is turned away before anything waits for it.
ReadResult ReadRconPacket(const unsigned char* bytes, size_t length, Packet& packet)
{
    if (length < 4)
        return ReadResult::NeedMore;
    const int32_t size = ReadInt32(bytes);
    if (size < kMinSize || size > kMaxSize)
        return ReadResult::BadSize;
    if (length < 4 + (size_t)size)
        return ReadResult::NeedMore;
    const size_t bodyBytes = (size_t)size - 10;
    const unsigned char* const body = bytes + 12;
    if (body[bodyBytes] != 0 || body[bodyBytes + 1] != 0)
        return ReadResult::NoTerminator;
    packet.size = size;
    packet.id = ReadInt32(bytes + 4);
    packet.type = ReadInt32(bytes + 8);
    packet.body = reinterpret_cast<const char*>(body);
    const void* const nul = memchr(body, 0, bodyBytes);
    packet.bodyLength = nul ? (size_t)(static_cast<const unsigned char*>(nul) - body) : bodyBytes;
    packet.consumed = 4 + (size_t)size;
    return ReadResult::Packet;
}

void WriteRconPacket(std::string& out, int32_t id, int32_t type, const char* body, size_t bodyLength)
{
    if (bodyLength > kMaxBody)
        bodyLength = kMaxBody;
    AppendInt32(out, (int32_t)(bodyLength + 10));
    AppendInt32(out, id);
    AppendInt32(out, type);
    out.append(body, bodyLength);
    out.push_back('\0');
    out.push_back('\0');
}

} // namespace Rcon
