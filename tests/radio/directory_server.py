#!/usr/bin/env python3
"""A station-directory server for the radio tests (stdlib only).

Usage: directory_server.py ROOT [LIFETIME_S=120]
Listens on 127.0.0.1 on a free port, prints "PORT <n>" and serves ROOT as it is at
each request. For a file NAME, what sits beside it says how:
  NAME.stall    the headers and the first half of the body, then nothing more
  NAME.delay    waits that many seconds (a decimal) before answering
  NAME.flood    instead of NAME: that many MB of JSON-looking text, announced and sent fast
  NAME.forever  instead of NAME: JSON-looking text without end and without a length
A missing file gets a 404 with an HTML page, as a web server would.
"""
import http.server
import os
import sys
import threading
import time

ROOT = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = os.path.join(ROOT, self.path.lstrip("/"))
        if os.path.exists(path + ".flood") or os.path.exists(path + ".forever"):
            return self.flood(path)
        if not os.path.isfile(path):
            page = b"<html><body><h1>404 Not Found</h1></body></html>"
            self.send_response(404)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        if os.path.exists(path + ".delay"):
            with open(path + ".delay") as f:
                time.sleep(float(f.read()))
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if os.path.exists(path + ".stall"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(LIFETIME)
            return
        self.wfile.write(body)


    def flood(self, path):
        chunk = b'{"pays": "' + b"x" * 4000 + b'", "radios": []},' * 16
        total = None
        if os.path.exists(path + ".flood"):
            with open(path + ".flood") as f:
                total = int(f.read()) * 1024 * 1024
        self.send_response(200)
        if total is not None:
            self.send_header("Content-Length", str(total))
        self.end_headers()
        sent = 0
        try:
            self.wfile.write(b"[")
            while total is None or sent < total:
                self.wfile.write(chunk)
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
threading.Timer(LIFETIME, server.shutdown).start()
server.serve_forever()
