"""A headless Chromium driven over its DevTools protocol, for the browser
tests: the page served by scripts/web-serve.py, real key and mouse events,
the canvas's pixels, and everything the page printed.

    with Browser(site_dir) as b:
        b.open()                      # the page, until its first frames
        b.key("`"); b.type("terrain.info"); b.key("Enter")
        b.canvas()                    # RGB rows of the canvas
        b.errors()                    # console errors, exceptions, aborts
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

import websocket  # python3-websocket

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CANVAS = (1024, 768)


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Keys as DevTools takes them: key, code, Windows virtual key code, text.
SPECIAL = {
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Backspace": ("Backspace", "Backspace", 8, ""),
    "Tab": ("Tab", "Tab", 9, ""),
    "Escape": ("Escape", "Escape", 27, ""),
    "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Down": ("ArrowDown", "ArrowDown", 40, ""),
    "Left": ("ArrowLeft", "ArrowLeft", 37, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""),
    "PageUp": ("PageUp", "PageUp", 33, ""),
    "F12": ("F12", "F12", 123, ""),
    "`": ("`", "Backquote", 192, "`"),
}


def char_key(c):
    if c.isalpha():
        return (c, "Key" + c.upper(), ord(c.upper()), c)
    if c.isdigit():
        return (c, "Digit" + c, ord(c), c)
    table = {" ": ("Space", 32), ".": ("Period", 190), "=": ("Equal", 187), "-": ("Minus", 189),
             "_": ("Minus", 189), "/": ("Slash", 191), '"': ("Quote", 222), "'": ("Quote", 222),
             ";": ("Semicolon", 186), ",": ("Comma", 188)}
    code, vk = table.get(c, ("", 0))
    return (c, code, vk, c)


class Browser:
    def __init__(self, site, width=CANVAS[0] + 40, height=CANVAS[1] + 200):
        self.site = site
        self.size = (width, height)
        self.messages = []  # (level, text) from the page's console and exceptions
        self.next_id = 0
        self.server = self.chrome = self.ws = None
        self.profile = tempfile.mkdtemp(prefix="terrainview-web-")

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        port = free_port()
        self.server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web-serve.py"),
                                        self.site, str(port)], stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        self.url = line.split(" at ", 1)[1].strip()
        args = [chromium_path(), "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--mute-audio",
                "--window-size=%d,%d" % self.size, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.chrome = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(active) or os.path.getsize(active) == 0:
            if time.time() > deadline or self.chrome.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.05)
        devtools_port = int(open(active).read().split()[0])
        pages = []
        while not pages:
            with urllib.request.urlopen("http://127.0.0.1:%d/json" % devtools_port) as r:
                pages = [t for t in json.load(r) if t["type"] == "page"]
        self.ws = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def stop(self):
        if self.ws:
            self.ws.close()
        for process in (self.chrome, self.server):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.messages.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = params["exceptionDetails"]
            self.messages.append(("exception", d.get("exception", {}).get("description", d.get("text"))))
        elif method == "Log.entryAdded":
            e = params["entry"]
            self.messages.append((e.get("level"), e.get("text", "")))

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._event(message)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("page: %s: %s" % (expression, r["exceptionDetails"].get("text")))
        return r["result"].get("value")

    def wait_for(self, expression, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.05)
        raise RuntimeError("timed out waiting for " + expression)

    def frames(self):
        return self.eval("Module.framesDrawn") or 0

    def wait_frames(self, n=3):
        target = self.frames() + n
        self.wait_for("Module.framesDrawn >= %d" % target)

    def open(self, frames=5):
        self.call("Page.navigate", url=self.url)
        self.wait_for("typeof Module === 'object' && Module.framesDrawn >= %d" % frames, 60)
        # Keys go to the document; the canvas takes the focus as a click would.
        self.eval("document.getElementById('canvas').focus(), true")

    def reload(self, frames=5):
        self.call("Page.reload", ignoreCache=True)
        time.sleep(0.3)
        self.wait_for("typeof Module === 'object' && Module.framesDrawn >= %d" % frames, 60)
        self.eval("document.getElementById('canvas').focus(), true")

    @staticmethod
    def key_events(name, modifiers=0):
        key, code, vk, text = SPECIAL.get(name) or char_key(name)
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code,
                    windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, modifiers=modifiers)
        if text:
            down["text"] = down["unmodifiedText"] = text
        up = dict(type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk,
                  modifiers=modifiers)
        return [down, up]

    def send_all(self, method, params_list):
        """Sends every event before waiting for any answer: the browser
        handles them in order, and a software-rendered page acknowledges
        each only after a frame or so."""
        ids = []
        for params in params_list:
            self.next_id += 1
            ids.append(self.next_id)
            self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        waiting = set(ids)
        while waiting:
            message = json.loads(self.ws.recv())
            if message.get("id") in waiting:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                waiting.discard(message["id"])
            else:
                self._event(message)

    def key(self, name, modifiers=0):
        self.send_all("Input.dispatchKeyEvent", self.key_events(name, modifiers))

    def type(self, text):
        events = []
        for c in text:
            shift = 8 if (c.isupper() or c in '_"') else 0
            events += self.key_events(c, shift)
        self.send_all("Input.dispatchKeyEvent", events)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def canvas_rect(self):
        return self.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                         " return [r.left, r.top, r.width, r.height]; })()")

    def canvas(self):
        """The canvas as (width, height, rows of RGB bytes)."""
        x, y, w, h = self.canvas_rect()
        shot = self.call("Page.captureScreenshot", format="png",
                         clip=dict(x=x, y=y, width=w, height=h, scale=1))
        return decode_png(base64.b64decode(shot["data"]))

    def errors(self):
        """What the page printed that is a fault: errors, exceptions, aborts,
        and WebGL's errors (Chrome gives those as warnings: "WebGL:
        INVALID_ENUM ...", "[.WebGL-...]GL_INVALID_OPERATION ..."). ANGLE's
        performance notes are not faults."""
        bad = []
        for level, text in self.messages:
            lowered = text.lower()
            webgl = "webgl: " in lowered or "gl_invalid" in lowered or "context lost" in lowered
            if level in ("error", "exception") or webgl or "abort" in lowered:
                bad.append("%s: %s" % (level, text))
        return bad


def decode_png(data):
    """Width, height and rows (bytes, RGB) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour = body[8], body[9]
            assert depth == 8 and colour in (2, 6), "PNG of depth %d colour %d" % (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for r in range(height):
        f = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return width, height, rows
