#!/usr/bin/env python3
"""Loopback ICY radio server for the engine tests (stdlib only).

Usage: icy_server.py FIXTURES_DIR [LIFETIME_S=60]
Listens on 127.0.0.1 on a free port, prints "PORT <n>" on stdout, and exits
after LIFETIME_S seconds whatever happens. Routes:
  /stream        radio.mp3 in a loop at 16000 B/s (real time for 128 kbit/s),
                 with icy-metaint 8192 when asked, and a StreamTitle that
                 changes every TITLE_PERIOD_S (env, default 1) seconds:
                 "Artiste N - Titre été N" in UTF-8
  /latin1        the same with titles in ISO-8859-1, every 1024 bytes: the first comes
                 before a stream opened in its named type is ready
  /drop          the same, closing the connection after 24000 bytes
  /aac           radio.aac (ADTS) the same way
  /chained.ogg   chained.ogg in a loop (each pass adds two logical streams)
  /station.pls   a .pls playlist pointing at /stream
  /ogg-as-mp3    chained.ogg sent as audio/mpeg: a server that names the wrong type
  /late          waits LATE_S (env, default 2) seconds, then answers as /stream
  /silent        accepts and never answers
  /stall         answers the headers of /stream, then sends nothing
  /garbage       random bytes named audio/mpeg, without end, at 16000 B/s
"""
import os
import random
import socket
import socketserver
import sys
import threading
import time

FIXTURES = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
PERIOD = float(os.environ.get("TITLE_PERIOD_S", "1"))
LATE = float(os.environ.get("LATE_S", "2"))
METAINT = 8192


def load(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


ROUTES = {
    "/stream": dict(data=load("radio.mp3"), rate=16000, ctype="audio/mpeg", encoding="utf-8", drop=0),
    "/latin1": dict(data=load("radio.mp3"), rate=16000, ctype="audio/mpeg", encoding="latin-1", drop=0, metaint=1024),
    "/drop": dict(data=load("radio.mp3"), rate=16000, ctype="audio/mpeg", encoding="utf-8", drop=24000),
    "/aac": dict(data=load("radio.aac"), rate=16000, ctype="audio/aac", encoding="utf-8", drop=0),
}
ROUTES["/garbage"] = dict(data=random.Random(7).randbytes(1 << 16), rate=16000, ctype="audio/mpeg", encoding=None,
                          drop=0)
CHAINED = load("chained.ogg")
ROUTES["/chained.ogg"] = dict(data=CHAINED, rate=len(CHAINED) // 2, ctype="application/ogg", encoding=None, drop=0)
ROUTES["/ogg-as-mp3"] = dict(ROUTES["/chained.ogg"], ctype="audio/mpeg")


def meta_block(title, encoding):
    text = ("StreamTitle='%s';" % title).encode(encoding)
    n = (len(text) + 15) // 16
    return bytes([n]) + text + b"\0" * (16 * n - len(text))


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            request += chunk
        lines = request.decode("latin-1").split("\r\n")
        path = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
        want_meta = any(l.lower().replace(" ", "") == "icy-metadata:1" for l in lines)
        port = self.server.server_address[1]
        if path == "/silent":
            time.sleep(LIFETIME)
            return
        if path == "/stall":
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Radio Test Ondelys\r\n\r\n")
            self.wfile.flush()
            time.sleep(LIFETIME)
            return
        if path == "/late":
            time.sleep(LATE)
            path = "/stream"
        if path == "/station.pls":
            body = ("[playlist]\nNumberOfEntries=1\nFile1=http://127.0.0.1:%d/stream\nTitle1=Test\nLength1=-1\nVersion=2\n" % port).encode()
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            return
        route = ROUTES.get(path)
        if route is None:
            self.wfile.write(b"HTTP/1.0 404 Not Found\r\n\r\n")
            return
        meta = want_meta and route["encoding"] is not None
        head = "HTTP/1.0 200 OK\r\nContent-Type: %s\r\nicy-name: Radio Test Ondelys\r\nicy-genre: Essai\r\nicy-br: 128\r\n" % route["ctype"]
        if meta:
            head += "icy-metaint: %d\r\n" % route.get("metaint", METAINT)
        self.wfile.write((head + "\r\n").encode("latin-1"))
        data, rate = route["data"], route["rate"]
        t0 = time.time()
        pos = sent = 0
        last_title = None
        try:
            while True:
                n = route.get("metaint", METAINT) if meta else 4096
                chunk = b""
                while len(chunk) < n:
                    take = data[pos:pos + n - len(chunk)]
                    chunk += take
                    pos = (pos + len(take)) % len(data)
                self.wfile.write(chunk)
                sent += len(chunk)
                if meta:
                    k = int((time.time() - t0) // PERIOD)
                    title = "Artiste %d - Titre été %d" % (k, k)
                    if title != last_title:
                        self.wfile.write(meta_block(title, route["encoding"]))
                        last_title = title
                    else:
                        self.wfile.write(b"\0")
                if route["drop"] and sent >= route["drop"]:
                    return
                ahead = sent / rate - (time.time() - t0)
                if ahead > 0.5:
                    time.sleep(ahead - 0.5)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


# ICY_PORT: a given port, so a test can bring a station back where it was.
server = Server(("127.0.0.1", int(os.environ.get("ICY_PORT", "0"))), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
time.sleep(LIFETIME)
