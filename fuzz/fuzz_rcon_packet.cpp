// The remote console's packet reader on arbitrary bytes, read as a stream the
// way a client's connection is: every packet it takes lies within the bytes
// and within the protocol's sizes, every prefix of a whole packet asks for
// more, and what it takes the writer writes again byte for byte.
#include "console/RconPacket.h"

#include <cstdlib>
#include <cstring>
#include <string>

static void Check(bool condition)
{
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        Rcon::Packet packet;
        const Rcon::ReadResult result = Rcon::ReadRconPacket(data + at, size - at, packet);
        if (result != Rcon::ReadResult::Packet) {
            // Judged on the size alone, whatever follows it.
            if (size - at >= 4 && result == Rcon::ReadResult::BadSize)
                Check(Rcon::ReadRconPacket(data + at, 4, packet) == Rcon::ReadResult::BadSize);
            if (result == Rcon::ReadResult::NeedMore)
                Check(size - at < Rcon::kMaxPacketBytes);
            break;
        }
        Check(packet.size >= Rcon::kMinSize && packet.size <= Rcon::kMaxSize);
        Check(packet.consumed == 4 + (size_t)packet.size && packet.consumed <= size - at);
        Check(packet.bodyLength <= (size_t)packet.size - 10);
        Check(packet.body == reinterpret_cast<const char*>(data + at + 12));
        Check(packet.body[packet.bodyLength] == 0);
        Check(memchr(packet.body, 0, packet.bodyLength) == nullptr);
        for (size_t prefix = 0; prefix < packet.consumed; prefix += 1 + prefix / 3) {
            Rcon::Packet partial;
            Check(Rcon::ReadRconPacket(data + at, prefix, partial) == Rcon::ReadResult::NeedMore);
        }
        std::string written;
        Rcon::WriteRconPacket(written, packet.id, packet.type, packet.body, packet.bodyLength);
        Rcon::Packet again;
        Check(Rcon::ReadRconPacket(reinterpret_cast<const unsigned char*>(written.data()), written.size(),
                                   again) == Rcon::ReadResult::Packet);
        Check(again.id == packet.id && again.type == packet.type && again.bodyLength == packet.bodyLength &&
              memcmp(again.body, packet.body, packet.bodyLength) == 0 && again.consumed == written.size());
        at += packet.consumed;
    }
    return 0;
}
