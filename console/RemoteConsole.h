// The remote console: the console driven over TCP with the Source RCON
// protocol, so that existing RCON clients (rcon-srcds, mcrcon, ...) work
// unchanged. Off until rcon.port and rcon.password are set; listens on
// 127.0.0.1 unless told otherwise. POSIX sockets (not built on Windows).
//
//   DropConsole console;
//   ...the program's own registrations...
//   RemoteConsole remote(console);   // rcon.port, rcon.address, rcon.password,
//                                    // rcon.allowRemote (after the console's names)
//   ...each frame, between the events and the drawing:  remote.Poll();
//
// Everything happens inside Poll, on the caller's thread: the sockets never
// block, a remote command line runs there as a typed line would (chains,
// aliases, wait; no history entry, no echo) and its output lines go back to
// the client once the line has finished, also after a wait. Each client gets
// at most one packet per Poll, and sends one request per Poll.
//
// The settings are read at every Poll: a change of the port, the address or
// rcon.allowRemote closes the listener and its clients and listens anew; an
// empty password stops it. rcon.password is a secret: shown as ********,
// never written to a variable file, the history or the log.
#pragma once

#include <string>

class DropConsole;
struct RemoteConsoleState; // sockets and clients; private to console/RemoteConsole.cpp

class RemoteConsole {
public:
    // Settings, read live through references into the registry.
    int& nPort;               // rcon.port: 0 (the default) is off
    std::string& sAddress;    // rcon.address: an IPv4 address, 127.0.0.1 by default
    std::string& sPassword;   // rcon.password: empty (the default) does not listen
    bool& bAllowRemote;       // rcon.allowRemote: a non-loopback rcon.address listens

    static const int kMaxClients = 8;          // more connections are closed at once
    static const int kIdleSeconds = 60;        // a silent client is closed after this
    static const int kMaxFailures = 3;         // wrong passwords from one address ...
    static const int kLockSeconds = 30;        // ... refuse it for this long

    // The clock of the idle and lock-out timers, in seconds; null (the
    // default) is the monotonic clock. Tests set their own.
    double (*getSeconds)(void* userData) = nullptr;
    void* clockUserData = nullptr;

    // Registers the four settings, after every name the console registers
    // (so construct it after the program's own names). Listens nowhere yet.
    explicit RemoteConsole(DropConsole& console);
    // Closes the listener and every client.
    ~RemoteConsole();

    // Applies changed settings, accepts and refuses connections, reads at
    // most one packet per client, runs its command, sends at most one packet
    // per client, closes idle and misbehaving clients. Call once per frame.
    void Poll();

    bool IsListening() const;
    int ListeningPort() const; // 0 when not listening
    int ClientCount() const;

    DropConsole& console;
    RemoteConsoleState* pState; // owned

    RemoteConsole(const RemoteConsole&) = delete;
    RemoteConsole& operator=(const RemoteConsole&) = delete;
};
