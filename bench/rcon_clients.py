#!/usr/bin/env python3
"""RCON clients and the report for bench/rcon.sh.

  rcon_clients.py latency PORT PASSWORD COUNT OUT   one client, COUNT commands one after
                                                    another; OUT: "sent received" per line
  rcon_clients.py load PORT PASSWORD CLIENTS EACH OUT   CLIENTS clients at once, EACH
                                                    commands each, one outstanding per client;
                                                    OUT.window: from the first connection to
                                                    the last answer
  rcon_clients.py report SWAPS MARKS LATENCY LOAD   frame counts and ratios

Times are the wall clock (time.time(), the clock of the swap timer's log).
"""
import os
import selectors
import socket
import statistics
import struct
import sys
import time

COMMAND = os.environ.get("RCON_BENCH_COMMAND", "terrain.info")


def packet(request_id, kind, body):
    data = body.encode()
    return struct.pack("<iii", len(data) + 10, request_id, kind) + data + b"\0\0"


class Client:
    def __init__(self, port, password):
        self.sock = socket.create_connection(("127.0.0.1", port), 5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.sock.sendall(packet(1, 3, password))
        if self.read()[1] != 1 or self.read()[1:] != (1, 2):
            raise SystemExit("login refused")

    def take(self):
        """A whole packet from the buffer, or None."""
        if len(self.buffer) < 4:
            return None
        size = struct.unpack_from("<i", self.buffer)[0]
        if len(self.buffer) < 4 + size:
            return None
        request_id, kind = struct.unpack_from("<ii", self.buffer, 4)
        body = self.buffer[12:4 + size - 2]
        self.buffer = self.buffer[4 + size:]
        return body, request_id, kind

    def read(self):
        while True:
            got = self.take()
            if got:
                return got
            data = self.sock.recv(65536)
            if not data:
                raise SystemExit("closed by the viewer")
            self.buffer += data


def latency(port, password, count, out):
    client = Client(port, password)
    times = []
    for i in range(count):
        sent = time.time()
        client.sock.sendall(packet(100 + i, 2, COMMAND))
        body, request_id, _ = client.read()
        times.append((sent, time.time()))
        assert request_id == 100 + i, (request_id, body)
    with open(out, "w") as f:
        for sent, received in times:
            f.write(f"{sent:.6f} {received:.6f}\n")


def load(port, password, clients, each, out):
    selector = selectors.DefaultSelector()
    pending = {}
    times = []
    # The frames under load are taken from here on: the interpreter's own
    # start (a tenth of a second or more of a core) slows the viewer's frames
    # as any program starting beside it would, before any client exists.
    first_connection = time.time()
    for _ in range(clients):
        client = Client(port, password)
        client.sock.setblocking(False)
        client.left = each
        selector.register(client.sock, selectors.EVENT_READ, client)
    for key in list(selector.get_map().values()):
        client = key.data
        client.sent = time.time()
        client.sock.sendall(packet(client.left, 2, COMMAND))
    deadline = time.time() + 300
    done = 0
    while done < clients and time.time() < deadline:
        for key, _ in selector.select(1):
            client = key.data
            data = client.sock.recv(65536)
            if not data:
                raise SystemExit("closed by the viewer")
            client.buffer += data
            while client.take():
                times.append((client.sent, time.time()))
                client.left -= 1
                if client.left == 0:
                    done += 1
                    continue
                client.sent = time.time()
                client.sock.sendall(packet(client.left, 2, COMMAND))
    if done < clients:
        raise SystemExit("the load did not finish in 300 s")
    with open(out, "w") as f:
        for sent, received in times:
            f.write(f"{sent:.6f} {received:.6f}\n")
    with open(out + ".window", "w") as f:
        f.write(f"{first_connection:.6f} {times[-1][1]:.6f}\n")


def report(swaps_file, marks_file, latency_file, load_file):
    swaps = [float(line) for line in open(swaps_file)]
    marks = {}
    for line in open(marks_file):
        name, start, end = line.split()
        marks[name] = (float(start), float(end))

    def frames(start, end):
        inside = [t for t in swaps if start <= t <= end]
        return [b - a for a, b in zip(inside, inside[1:])]

    idle = frames(*marks["idle"])
    busy = frames(*marks["load"])
    median_idle = statistics.median(idle)
    latencies = []
    import bisect
    for line in open(latency_file):
        sent, received = map(float, line.split())
        latencies.append(bisect.bisect_left(swaps, received) - bisect.bisect_right(swaps, sent))
    answered = [float(line.split()[1]) - float(line.split()[0]) for line in open(latency_file)]
    loaded = [float(line.split()[1]) - float(line.split()[0]) for line in open(load_file)]
    def over(frames_list):
        count = sum(1 for f in frames_list if f > 1.2 * median_idle)
        return f"{count} ({100.0 * count / len(frames_list):.0f} %)"

    def p99(frames_list):
        return sorted(frames_list)[int(len(frames_list) * 0.99)] * 1000

    print(f"idle frames: {len(idle)}, median {median_idle * 1000:.1f} ms, 99th percentile {p99(idle):.1f} ms, "
          f"slowest {max(idle) * 1000:.1f} ms; over 1.2 x the median: {over(idle)}")
    print(f"answer latency, {len(latencies)} commands one at a time: median {statistics.median(latencies)} frame(s) "
          f"(swaps between sending and the answer; aim <= 2), 90th percentile "
          f"{sorted(latencies)[int(len(latencies) * 0.9)]}, most {max(latencies)}; "
          f"median {statistics.median(answered) * 1000:.1f} ms")
    print(f"load, {len(loaded)} commands from 8 clients in {marks['load'][1] - marks['load'][0]:.1f} s: "
          f"{len(busy)} frames, median {statistics.median(busy) * 1000:.1f} ms "
          f"({statistics.median(busy) / median_idle:.2f} x idle), 99th percentile {p99(busy):.1f} ms, "
          f"slowest {max(busy) * 1000:.1f} ms; slowest / idle median {max(busy) / median_idle:.2f} (aim <= 1.2); "
          f"over 1.2 x the idle median: {over(busy)}")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "latency":
        latency(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5])
    elif mode == "load":
        load(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
    else:
        report(*sys.argv[2:6])
