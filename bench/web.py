#!/usr/bin/python3
"""The browser build's figures, each from RUNS runs (headless Chromium on
SwiftShader, the page served on 127.0.0.1), beside the desktop's where an
aim compares them:

  first drawn frame after navigation        aim <= 3 s
  transfer: wasm + JS + page, gzipped       aim <= 1 MB
  RenderConsole, full band, state as known  aim <= 2 ms (and reading the
                                            state at every call, as before)
  browser frame at 513 (quadtree, start-up  aim <= 1.5 x the desktop viewer's
  view) / desktop shader-path frame         frame (Xvfb, llvmpipe, swap timer)

    bench/web.py SITE_DIR [DESKTOP_VIEWER SWAP_TIMER_LIB]   (DISPLAY for the desktop)
"""
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "web"))
import devtools  # noqa: E402

RUNS = 3
SEED_SCRIPT = "renderer = shader\nterrain.seed = 12345\nterrain.generate\n"
FILES = "/home/web_user/terrainview"


def transfer_size(site):
    total = 0
    for name in ("index.html", "terrainview.js", "terrainview.wasm"):
        with open(os.path.join(site, name), "rb") as f:
            total += len(gzip.compress(f.read(), 6))
    return total


def browser_run(site):
    """First frame (ms after navigation), RenderConsole ms (known, read each
    call), mean frame ms at 513."""
    with devtools.Browser(site) as b:
        b.open()
        nav = b.eval("performance.getEntriesByType('navigation')[0].startTime")
        first = b.eval("Module.firstFrameMs") - nav
        # The same terrain as the desktop run: the script at start, as a user's.
        b.eval("FS.writeFile('%s/initial.script', %r), true" % (FILES, SEED_SCRIPT))
        b.eval("new Promise(done => { Module.syncFiles(); setTimeout(() => done(true), 500); })")
        b.reload()
        time.sleep(1.5)
        b.eval("Module.times = []; const f = Module.onFrame; Module.onFrame = function () {"
               " Module.times.push(performance.now()); f(); }; true")
        time.sleep(4)
        times = b.eval("Module.times")
        frame = (times[-1] - times[0]) / (len(times) - 1)
        # A full band: help's lines and a long listing.
        b.key("`")
        for line in ("help", "find .", "help"):
            b.type(line)
            b.key("Enter")
        b.wait_frames(5)
        known = b.eval("Module.ccall('WebTimeConsole', 'number', ['number', 'number'], [50, 0])")
        read = b.eval("Module.ccall('WebTimeConsole', 'number', ['number', 'number'], [50, 1])")
        bad = b.errors()
    return first, known, read, frame, bad


def desktop_frame(viewer, timer):
    work = tempfile.mkdtemp(prefix="terrainview-bench-")
    with open(os.path.join(work, "initial.script"), "w") as f:
        f.write(SEED_SCRIPT)
    log = os.path.join(work, "swaps")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", LD_PRELOAD=timer, SWAP_TIMER_LOG=log)
    p = subprocess.Popen([viewer], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(6)
    p.terminate()
    p.wait(20)
    swaps = [float(line) for line in open(log)]
    swaps = [t for t in swaps if t >= swaps[-1] - 3.0]  # the last 3 s
    return 1000.0 * (swaps[-1] - swaps[0]) / (len(swaps) - 1)


def main():
    site = sys.argv[1]
    print("load: " + open("/proc/loadavg").read().strip())
    print("transfer, gzipped: %.0f kB (aim <= 1024)" % (transfer_size(site) / 1024.0))
    rows = [browser_run(site) for _ in range(RUNS)]
    for name, i, unit in (("first drawn frame after navigation", 0, "ms"),
                          ("RenderConsole, full band, state as known", 1, "ms"),
                          ("RenderConsole, full band, state read each call", 2, "ms"),
                          ("browser frame at 513", 3, "ms")):
        values = [r[i] for r in rows]
        print("%-48s %s  (median %.2f %s)" % (name, " ".join("%.2f" % v for v in values),
                                             statistics.median(values), unit))
    for r in rows:
        if r[4]:
            print("page console: " + "; ".join(r[4]))
    if len(sys.argv) >= 4:
        desk = [desktop_frame(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])) for _ in range(RUNS)]
        print("%-48s %s  (median %.2f ms)" % ("desktop shader-path frame at 513",
                                             " ".join("%.2f" % v for v in desk), statistics.median(desk)))
        print("browser / desktop frame: %.2f (aim <= 1.5)" %
              (statistics.median([r[3] for r in rows]) / statistics.median(desk)))


if __name__ == "__main__":
    main()
