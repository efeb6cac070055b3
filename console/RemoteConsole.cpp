// The remote console: the listener, its clients and the Source RCON
// conversation, all served from Poll on the frame's thread.
//
//   RemoteConsole      registration of rcon.port, .address, .password, .allowRemote
//   ApplySettings      listens, moves or stops when the settings changed
//   AcceptClients      new connections: taken, or closed at once (full, locked out)
//   ServeClient        a client's turn: finish its request, read one packet, send one
//   HandlePacket       auth, command, end-of-answer probe; anything else closes
//   CheckPassword      constant-time comparison; three failures lock the address
//   RunRequest, FinishRequest   a command line run captured, its answer packetised
#include "console/RemoteConsole.h"

#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/DropConsole.h"
#include "console/RconPacket.h"
#include "console/Stopwatch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using ConsoleVars::RegisterCVar;

const int RemoteConsole::kMaxClients;
const int RemoteConsole::kIdleSeconds;
const int RemoteConsole::kMaxFailures;
const int RemoteConsole::kLockSeconds;

// An answer is cut beyond this (a waiting loop that prints every frame would
// otherwise grow it without end), and a client whose unsent answers pass
// kMaxQueuedBytes is not reading them and is closed.
static const size_t kMaxAnswerBytes = 1 << 20;
static const size_t kMaxQueuedBytes = 4 << 20;
// Remote commands may take this much of a frame: once one has run and the
// time is spent, the other clients' packets wait for the next Poll (a
// command that takes longer than a frame still runs, one a Poll).
static const double kCommandSecondsPerPoll = 0.001;
// Connections taken from the listener per Poll; the rest wait in its backlog.
static const int kMaxAcceptsPerPoll = 32;
static const int kAddressSlots = 16;

struct RconClient {
    int fd = -1;
    uint32_t ip = 0;         // host order
    char address[24] = "";   // "a.b.c.d:port", as the log names it
    bool authenticated = false;
    bool closeWhenSent = false; // locked out: the refusal goes out, then the connection closes
    double lastHeard = 0.0;  // last byte received or request running
    unsigned char in[Rcon::kMaxPacketBytes];
    size_t inLength = 0;
    std::deque<std::string> out; // whole packets, the front one sent from outOffset
    size_t outOffset = 0;
    size_t outBytes = 0;
    unsigned ticket = 0;     // the running request's; 0: none
    int32_t requestId = 0;
    std::string answer;
    bool answerCut = false;
};

// Wrong passwords per address; a full table forgets its oldest unlocked entry.
struct AddressRecord {
    uint32_t ip = 0;
    int failures = 0;
    double lastFailure = -1e30;
    double lockedUntil = -1e30;
};

struct RemoteConsoleState {
    int listenFd = -1;
    int boundPort = 0;
    // The settings the listener was made with.
    bool applied = false;
    int port = 0;
    std::string address;
    bool allowRemote = false;
    bool hasPassword = false;
    RconClient clients[RemoteConsole::kMaxClients];
    AddressRecord addresses[kAddressSlots];
    unsigned lastTicket = 0;
    int firstClient = 0;       // served first this Poll; turns, so no client is always last
    bool commandRan = false;   // this Poll
    double budgetEnd = 0.0;    // the real clock's time the Poll's command time ends
};

static double Now(const RemoteConsole& remote)
{
    return remote.getSeconds ? remote.getSeconds(remote.clockUserData) : Stopwatch::Now();
}

// The lines a captured request prints, appended to its client's answer.
static void CaptureLine(void* userData, unsigned ticket, const std::string& text)
{
    RemoteConsoleState& state = *static_cast<RemoteConsoleState*>(userData);
    for (RconClient& client : state.clients) {
        if (client.fd < 0 || client.ticket != ticket)
            continue;
        if (client.answer.size() + text.size() + 1 > kMaxAnswerBytes) {
            client.answerCut = true;
            return;
        }
        client.answer += text;
        client.answer += '\n';
        return;
    }
}

// The console's own late names first (Init would add them at the first
// frame), so that the four settings follow every one of them.
static int& RegisterPort(DropConsole& console)
{
    RegisterBuiltinCommands();
    RegisterNotifySettings(console);
    RegisterBindCommands();
    RegisterCondump();
    return RegisterCVar<int>("rcon.port", 0, 0, 65535,
                             "TCP port of the remote console (Source RCON); 0: off");
}

static std::string& RegisterPassword()
{
    std::string& password = RegisterCVar<std::string>(
        "rcon.password", "",
        "Password of the remote console; empty: it does not listen. Never saved, shown as ********");
    ConsoleVars::RecordOf(ConsoleVars::GetTrie().Find("rcon.password"))->secret = true;
    return password;
}

RemoteConsole::RemoteConsole(DropConsole& console)
    : nPort(RegisterPort(console)),
      sAddress(RegisterCVar<std::string>("rcon.address", "127.0.0.1",
                                         "IPv4 address the remote console listens on (127.0.0.1: this machine only)")),
      sPassword(RegisterPassword()),
      bAllowRemote(RegisterCVar<bool>("rcon.allowRemote", false,
                                      "Lets rcon.address be reachable from other machines (the protocol sends the password in clear text)")),
      console(console),
      pState(new RemoteConsoleState())
{
    console.pQueue->sink.line = CaptureLine;
    console.pQueue->sink.userData = pState;
}

static void CloseClient(RemoteConsole& remote, RconClient& client, const char* why)
{
    if (client.fd < 0)
        return;
    if (why)
        remote.console.Printf("rcon: %s closed: %s", client.address, why);
    close(client.fd);
    client.fd = -1;
    client.authenticated = false;
    client.closeWhenSent = false;
    client.inLength = 0;
    client.out.clear();
    client.outOffset = 0;
    client.outBytes = 0;
    client.ticket = 0; // lines of its commands still waiting go to the log only
    client.answer.clear();
    client.answerCut = false;
}

static void StopListening(RemoteConsole& remote)
{
    RemoteConsoleState& state = *remote.pState;
    for (RconClient& client : state.clients)
        CloseClient(remote, client, nullptr);
    if (state.listenFd >= 0)
        close(state.listenFd);
    state.listenFd = -1;
    state.boundPort = 0;
}

RemoteConsole::~RemoteConsole()
{
    StopListening(*this);
    if (console.pQueue->sink.userData == pState)
        console.pQueue->sink = OutputSink();
    delete pState;
}

bool RemoteConsole::IsListening() const
{
    return pState->listenFd >= 0;
}

int RemoteConsole::ListeningPort() const
{
    return pState->boundPort;
}

int RemoteConsole::ClientCount() const
{
    int count = 0;
    for (const RconClient& client : pState->clients)
        count += client.fd >= 0;
    return count;
}

static bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

static void Listen(RemoteConsole& remote, const in_addr& ip)
{
    RemoteConsoleState& state = *remote.pState;
    const char* const address = remote.sAddress.c_str();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        remote.console.PrintError("Error: rcon: no socket: %s.", strerror(errno));
        return;
    }
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons((uint16_t)remote.nPort);
    where.sin_addr = ip;
    if (!SetNonBlocking(fd) || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
        listen(fd, 128) != 0) {
        remote.console.PrintError("Error: rcon: could not listen on %s:%d: %s.", address, remote.nPort,
                                  strerror(errno));
        close(fd);
        return;
    }
    state.listenFd = fd;
    state.boundPort = remote.nPort;
    remote.console.Printf("rcon: listening on %s:%d", address, remote.nPort);
}

// Compared by value each Poll (no callbacks): a change of the port, the
// address or allowRemote listens anew; the password only matters empty or not.
static void ApplySettings(RemoteConsole& remote)
{
    RemoteConsoleState& state = *remote.pState;
    const bool hasPassword = !remote.sPassword.empty();
    if (state.applied && state.port == remote.nPort && state.address == remote.sAddress &&
        state.allowRemote == remote.bAllowRemote && state.hasPassword == hasPassword)
        return;
    const bool wasListening = state.listenFd >= 0;
    StopListening(remote);
    state.applied = true;
    state.port = remote.nPort;
    state.address = remote.sAddress;
    state.allowRemote = remote.bAllowRemote;
    state.hasPassword = hasPassword;
    DropConsole& console = remote.console;

    if (remote.nPort == 0) {
        if (wasListening)
            console.Printf("rcon: stopped listening");
        return;
    }
    if (!hasPassword) {
        console.PrintError("Error: rcon: not listening on port %d: rcon.password is empty (set a password first).",
                           remote.nPort);
        return;
    }
    in_addr ip{};
    const char* const address = remote.sAddress == "localhost" ? "127.0.0.1" : remote.sAddress.c_str();
    if (remote.sAddress.find(':') != std::string::npos) {
        console.PrintError("Error: rcon: rcon.address \"%s\" is an IPv6 address, and the remote console "
                           "listens on IPv4 only (127.0.0.1: this machine); not listening.", remote.sAddress.c_str());
        return;
    }
    if (inet_pton(AF_INET, address, &ip) != 1) {
        console.PrintError("Error: rcon: rcon.address \"%s\" is not an IPv4 address; not listening.",
                           remote.sAddress.c_str());
        return;
    }
    if ((ntohl(ip.s_addr) >> 24) != 127) {
        if (!remote.bAllowRemote) {
            console.PrintError("Error: rcon: not listening on %s: it is reachable from other machines; "
                               "set rcon.allowRemote 1 to allow that.", remote.sAddress.c_str());
            return;
        }
        console.PrintError("Warning: rcon: %s is reachable from other machines, and the RCON protocol "
                           "sends the password and every command in clear text.", remote.sAddress.c_str());
    }
    Listen(remote, ip);
}

// The address wrong passwords count against. Every 127.x.y.z reaches a
// loopback listener, and any program on the machine may connect from any of
// them: as one address, they share one count of failures and one lock-out.
static uint32_t LockOutAddress(uint32_t ip)
{
    return (ip >> 24) == 127 ? 0x7f000001u : ip;
}

static AddressRecord& RecordFor(RemoteConsoleState& state, uint32_t ip, double now)
{
    AddressRecord* oldest = nullptr;
    for (AddressRecord& record : state.addresses) {
        if (record.ip == ip && (record.failures > 0 || record.lockedUntil > now))
            return record;
        if (record.lockedUntil > now)
            continue;
        if (!oldest || record.lastFailure < oldest->lastFailure)
            oldest = &record;
    }
    if (!oldest) // every slot locked: the least recently failed one gives way
        oldest = &state.addresses[0];
    *oldest = AddressRecord();
    oldest->ip = ip;
    return *oldest;
}

static bool LockedOut(const RemoteConsoleState& state, uint32_t ip, double now)
{
    for (const AddressRecord& record : state.addresses)
        if (record.ip == ip && record.lockedUntil > now)
            return true;
    return false;
}

static void AcceptClients(RemoteConsole& remote, double now)
{
    RemoteConsoleState& state = *remote.pState;
    int refusedFull = 0;
    for (int i = 0; i < kMaxAcceptsPerPoll; ++i) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const int fd = accept(state.listenFd, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (fd < 0)
            break;
        const uint32_t ip = ntohl(from.sin_addr.s_addr);
        if (LockedOut(state, LockOutAddress(ip), now)) {
            close(fd);
            continue;
        }
        RconClient* slot = nullptr;
        for (RconClient& client : state.clients)
            if (client.fd < 0 && !slot)
                slot = &client;
        if (!slot || !SetNonBlocking(fd)) {
            close(fd);
            ++refusedFull;
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        slot->fd = fd;
        slot->ip = ip;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        snprintf(slot->address, sizeof(slot->address), "%s:%d", text, ntohs(from.sin_port));
        slot->lastHeard = now;
        remote.console.Printf("rcon: %s connected", slot->address);
    }
    if (refusedFull > 0)
        remote.console.Printf("rcon: refused %d connection%s: %d clients at most", refusedFull,
                              refusedFull == 1 ? "" : "s", RemoteConsole::kMaxClients);
}

static void QueuePacket(RconClient& client, int32_t id, int32_t type, const char* body, size_t length)
{
    client.out.emplace_back();
    Rcon::WriteRconPacket(client.out.back(), id, type, body, length);
    client.outBytes += client.out.back().size();
}

// Time depends on the length of what the client sent, never on where the
// first difference lies or on the password's length.
static bool SamePassword(const std::string& password, const char* given, size_t length)
{
    if (password.empty()) // a command of this Poll emptied it: nobody logs in
        return false;
    unsigned char difference = password.size() != length;
    for (size_t i = 0; i < length; ++i)
        difference |= (unsigned char)given[i] ^ (unsigned char)password[i % password.size()];
    return difference == 0;
}

static void CheckPassword(RemoteConsole& remote, RconClient& client, const Rcon::Packet& packet, double now)
{
    RemoteConsoleState& state = *remote.pState;
    AddressRecord& record = RecordFor(state, LockOutAddress(client.ip), now);
    const bool locked = record.lockedUntil > now;
    const bool right = !locked && SamePassword(remote.sPassword, packet.body, packet.bodyLength);
    QueuePacket(client, packet.id, Rcon::kResponseValue, "", 0);
    if (right) {
        client.authenticated = true;
        record.failures = 0;
        QueuePacket(client, packet.id, Rcon::kAuthResponse, "", 0);
        remote.console.Printf("rcon: %s logged in", client.address);
        return;
    }
    client.authenticated = false;
    QueuePacket(client, Rcon::kAuthRefused, Rcon::kAuthResponse, "", 0);
    if (locked) {
        client.closeWhenSent = true;
        return;
    }
    // Failures long apart do not add up.
    if (now - record.lastFailure > RemoteConsole::kLockSeconds)
        record.failures = 0;
    record.failures += 1;
    record.lastFailure = now;
    if (record.failures < RemoteConsole::kMaxFailures) {
        remote.console.Printf("rcon: %s: wrong password", client.address);
        return;
    }
    record.failures = 0;
    record.lockedUntil = now + RemoteConsole::kLockSeconds;
    client.closeWhenSent = true;
    remote.console.Printf("rcon: %s: wrong password %d times: its address is refused for %d s",
                          client.address, RemoteConsole::kMaxFailures, RemoteConsole::kLockSeconds);
}

// The answer goes in packets of at most kMaxBody bytes, cut after a line
// where one ends in the packet; an empty answer is one empty packet.
static void FinishRequest(RconClient& client)
{
    if (client.answerCut)
        client.answer += "(answer cut at 1 MB)\n";
    const std::string& answer = client.answer;
    size_t start = 0;
    do {
        size_t length = answer.size() - start;
        if (length > Rcon::kMaxBody) {
            const size_t lineEnd = answer.rfind('\n', start + Rcon::kMaxBody - 1);
            length = lineEnd != std::string::npos && lineEnd >= start ? lineEnd + 1 - start : Rcon::kMaxBody;
        }
        QueuePacket(client, client.requestId, Rcon::kResponseValue, answer.data() + start, length);
        start += length;
    } while (start < answer.size());
    client.ticket = 0;
    client.answer.clear();
    client.answerCut = false;
}

// Line breaks and other control characters are blanks: a body is one line.
static std::string CommandLine(const Rcon::Packet& packet)
{
    std::string line(packet.body, packet.bodyLength);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if ((unsigned char)c < 32)
            c = ' ';
    return line;
}

static void RunRequest(RemoteConsole& remote, RconClient& client, const Rcon::Packet& packet)
{
    RemoteConsoleState& state = *remote.pState;
    const std::string line = CommandLine(packet);
    state.commandRan = true;
    if (++state.lastTicket == 0)
        ++state.lastTicket;
    client.ticket = state.lastTicket;
    client.requestId = packet.id;
    client.answer.clear();
    remote.console.AddLine("rcon " + std::string(client.address) + ": " + MaskSecrets(line), Log, true);
    RunCaptured(remote.console, line, client.ticket);
    // The command may have closed this client (rcon.port = 0) or waits.
    if (client.fd >= 0 && client.ticket && !CommandsWaitingFor(remote.console, client.ticket))
        FinishRequest(client);
}

// False when the packet closed the connection.
static bool HandlePacket(RemoteConsole& remote, RconClient& client, const Rcon::Packet& packet, double now)
{
    char why[64];
    switch (packet.type) {
    case Rcon::kAuth:
        CheckPassword(remote, client, packet, now);
        return true;
    case Rcon::kExecCommand:
    case Rcon::kResponseValue:
        if (!client.authenticated) {
            CloseClient(remote, client, "a command before logging in");
            return false;
        }
        if (packet.type == Rcon::kExecCommand)
            RunRequest(remote, client, packet);
        else // the probe clients send to find an answer's end comes back after it
            QueuePacket(client, packet.id, Rcon::kResponseValue, "", 0);
        return true;
    default:
        snprintf(why, sizeof(why), "unknown packet type %d", (int)packet.type);
        CloseClient(remote, client, why);
        return false;
    }
}

// One packet from the bytes already received, reading more only when they
// hold no whole packet.
static void ReadOnePacket(RemoteConsole& remote, RconClient& client, double now)
{
    Rcon::Packet packet;
    Rcon::ReadResult result = Rcon::ReadRconPacket(client.in, client.inLength, packet);
    if (result == Rcon::ReadResult::NeedMore) {
        const ssize_t got = recv(client.fd, client.in + client.inLength, sizeof(client.in) - client.inLength, 0);
        if (got == 0) {
            CloseClient(remote, client, "disconnected");
            return;
        }
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                CloseClient(remote, client, strerror(errno));
            return;
        }
        client.inLength += (size_t)got;
        client.lastHeard = now;
        result = Rcon::ReadRconPacket(client.in, client.inLength, packet);
    }
    char why[80];
    switch (result) {
    case Rcon::ReadResult::NeedMore:
        return;
    case Rcon::ReadResult::BadSize:
        snprintf(why, sizeof(why), "a packet size outside %d..%d", (int)Rcon::kMinSize, (int)Rcon::kMaxSize);
        CloseClient(remote, client, why);
        return;
    case Rcon::ReadResult::NoTerminator:
        CloseClient(remote, client, "a packet body without its NUL");
        return;
    case Rcon::ReadResult::Packet:
        break;
    }
    // The packet's bytes stay valid while it is handled; the rest moves up after.
    const size_t consumed = packet.consumed;
    // Closed by the packet, or by a command it ran (the buffer is empty then).
    if (!HandlePacket(remote, client, packet, now) || client.fd < 0)
        return;
    memmove(client.in, client.in + consumed, client.inLength - consumed);
    client.inLength -= consumed;
}

static void SendOnePacket(RemoteConsole& remote, RconClient& client, double now)
{
    const std::string& packet = client.out.front();
    const ssize_t sent = send(client.fd, packet.data() + client.outOffset, packet.size() - client.outOffset,
                              MSG_NOSIGNAL);
    if (sent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            CloseClient(remote, client, strerror(errno));
        return;
    }
    client.outOffset += (size_t)sent;
    if (client.outOffset < packet.size())
        return;
    client.outBytes -= packet.size();
    client.out.pop_front();
    client.outOffset = 0;
    client.lastHeard = now;
    if (client.out.empty() && client.closeWhenSent)
        CloseClient(remote, client, "locked out");
}

// A client's turn: a request that finished is answered; a client with
// nothing running and nothing to send gets one packet read; one packet goes out.
static void ServeClient(RemoteConsole& remote, RconClient& client, double now)
{
    if (client.ticket) {
        client.lastHeard = now; // waiting for its own command is not idleness
        if (!CommandsWaitingFor(remote.console, client.ticket))
            FinishRequest(client);
    }
    RemoteConsoleState& state = *remote.pState;
    const bool timeLeft = !state.commandRan || Stopwatch::Now() < state.budgetEnd;
    if (!client.ticket && client.out.empty() && !client.closeWhenSent && timeLeft)
        ReadOnePacket(remote, client, now);
    if (client.fd >= 0 && !client.out.empty())
        SendOnePacket(remote, client, now);
    if (client.fd >= 0 && client.outBytes > kMaxQueuedBytes)
        CloseClient(remote, client, "not reading its answers");
    if (client.fd >= 0 && now - client.lastHeard >= RemoteConsole::kIdleSeconds)
        CloseClient(remote, client, "idle for 60 s");
}

void RemoteConsole::Poll()
{
    ApplySettings(*this);
    if (pState->listenFd < 0)
        return;
    const double now = Now(*this);
    AcceptClients(*this, now);
    RemoteConsoleState& state = *pState;
    state.commandRan = false;
    state.budgetEnd = Stopwatch::Now() + kCommandSecondsPerPoll;
    state.firstClient = (state.firstClient + 1) % kMaxClients;
    for (int i = 0; i < kMaxClients; ++i) {
        RconClient& client = state.clients[(state.firstClient + i) % kMaxClients];
        if (client.fd >= 0)
            ServeClient(*this, client, now);
    }
}
