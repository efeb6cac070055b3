#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1: web-serve.py SITE_DIR PORT.

Sends .wasm as application/wasm (the browser then compiles it while it
arrives), gzip to browsers that take it (the figure the transfer aim counts),
no caching (a rebuilt page is seen on reload), and cross-origin isolation
headers, so a build with threads would run as well. Prints the URL once
listening."""
import gzip
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
}


class Handler(http.server.BaseHTTPRequestHandler):
    site = "."
    zipped = {}

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.do_GET(send=False)

    def do_GET(self, send=True):
        path = self.path.split("?", 1)[0]
        if path == "/":
            path = "/index.html"
        name = os.path.normpath(os.path.join(self.site, path.lstrip("/")))
        if not name.startswith(os.path.abspath(self.site)) or not os.path.isfile(name):
            self.send_error(404)
            return
        with open(name, "rb") as f:
            content = f.read()
        gz = "gzip" in self.headers.get("Accept-Encoding", "")
        if gz:
            key = (name, os.path.getmtime(name))
            if key not in self.zipped:
                self.zipped[key] = gzip.compress(content, 6)
            content = self.zipped[key]
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(content)))
        if gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.end_headers()
        if send:
            self.wfile.write(content)


def main():
    site, port = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8038
    Handler.site = os.path.abspath(site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print("Serving the viewer at http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
