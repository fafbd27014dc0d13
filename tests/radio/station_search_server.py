#!/usr/bin/env python3
"""A loopback copy of the public station directory for the tests (stdlib only).

Usage: station_search_server.py MODE ICY_PORT [LIFETIME_S=120]
Listens on 127.0.0.1 on a free port, prints "PORT <n>" and answers, from a fixed set of a
few hundred stations (some broken, some behind playlists, some HLS):
  /json/stations/search   name, countrycode, language, tag, hidebroken, order, reverse,
                          offset, limit, as the public directory does
  /json/countries, /json/languages, /json/tags   the facets
  /json/url/<uuid>        counts a click: "<uuid> <User-Agent>" is appended to the file
                          named by CLICK_LOG (env), then the station's address is answered
  /pls/<n>.pls, /m3u/<n>.m3u, /asx/<n>.asx   playlists naming the ICY server's /stream
                          (the .pls and .asx after an entry that refuses)
  /hls/<file>             the files of HLS_DIR (env): an HLS station's playlist and segments
MODE says how every /json answer goes: "normal", "badjson" (a cut JSON text), "huge"
(50 MB of a valid-looking array, sent fast), "silent" (accepts, never answers).
"""
import http.server
import json
import os
import random
import sys
import threading
import time
import urllib.parse

MODE = sys.argv[1]
ICY = "http://127.0.0.1:%s" % sys.argv[2]
LIFETIME = float(sys.argv[3]) if len(sys.argv) > 3 else 120.0
SELF = {}


def station(n, name, country, code, language, tags, codec, bitrate, clicks, url, ok=True, hls=False):
    return {"stationuuid": "uuid-%04d" % n, "name": name, "url": url, "url_resolved": url,
            "codec": codec, "bitrate": bitrate, "country": country, "countrycode": code,
            "language": language, "tags": tags, "hls": 1 if hls else 0, "lastcheckok": 1 if ok else 0,
            "votes": clicks // 3, "clickcount": clicks}


def stations():
    port = SELF["port"]
    own = "http://127.0.0.1:%d" % port
    fixed = [
        station(1, "FIP", "France", "FR", "french", "eclectic,jazz", "MP3", 128, 5000, ICY + "/stream"),
        station(2, "Jazz Club", "France", "FR", "french", "jazz", "MP3", 128, 900, ICY + "/stream"),
        station(3, "Jazz Nuit", "Belgium", "BE", "french", "jazz,smooth", "MP3", 192, 700, ICY + "/stream"),
        station(4, "Jazz Perdu", "France", "FR", "french", "jazz", "MP3", 128, 9000, "http://127.0.0.1:9/x", ok=False),
        station(5, "Jazz Liste PLS", "Germany", "DE", "german", "jazz", "MP3", 128, 500, own + "/pls/5.pls"),
        station(6, "Jazz Liste M3U", "Germany", "DE", "german", "jazz", "MP3", 128, 400, own + "/m3u/6.m3u"),
        station(7, "Jazz Muet", "Spain", "ES", "spanish", "jazz", "MP3", 96, 300, "http://127.0.0.1:9/muet"),
        station(9, "Liste ASX Nuit", "France", "FR", "french", "pop", "MP3", 128, 50, own + "/asx/9.asx"),
        station(10, "Direct HLS", "France", "FR", "french", "pop", "MP3", 128, 40, own + "/hls/live.m3u8", hls=True),
        station(8, "Radio Titres", "France", "FR", "french", "pop", "MP3", 128, 100, ICY + "/latin1"),
    ]
    # The rest: a fixed crowd that never matches "jazz", a tenth of it broken.
    rng = random.Random(7)
    places = [("France", "FR", "french"), ("Belgium", "BE", "french"), ("Germany", "DE", "german"),
              ("Spain", "ES", "spanish"), ("Italy", "IT", "italian")]
    crowd = []
    for n in range(100, 400):
        country, code, language = rng.choice(places)
        crowd.append(station(n, "Station %03d" % n, country, code, language, rng.choice(["pop", "rock", "news"]),
                             rng.choice(["MP3", "AAC", "OGG"]), rng.choice([64, 96, 128, 192]),
                             rng.randrange(0, 5000), ICY + "/stream", ok=n % 10 != 0, hls=n % 17 == 0))
    return fixed + crowd


def search(query):
    q = {k: v[-1] for k, v in urllib.parse.parse_qs(query).items()}
    found = stations()
    if q.get("name"):
        found = [s for s in found if q["name"].lower() in s["name"].lower()]
    if q.get("countrycode"):
        found = [s for s in found if s["countrycode"] == q["countrycode"].upper()]
    if q.get("language"):
        found = [s for s in found if q["language"].lower() in s["language"].split(",")]
    if q.get("tag"):
        found = [s for s in found if q["tag"].lower() in s["tags"].split(",")]
    if q.get("hidebroken") == "true":
        found = [s for s in found if s["lastcheckok"]]
    order = q.get("order", "name")
    found.sort(key=lambda s: s.get(order, s["name"]), reverse=q.get("reverse") == "true")
    offset, limit = int(q.get("offset", 0)), int(q.get("limit", 100000))
    return found[offset:offset + limit]


def facet(key, code=False):
    counts = {}
    for s in stations():
        if s["lastcheckok"]:
            for value in s[key].split(","):
                counts[value] = counts.get(value, 0) + 1
    names = {s["country"]: s["countrycode"] for s in stations()}
    out = []
    for name in sorted(counts):
        entry = {"name": name, "stationcount": counts[name]}
        if code:
            entry["iso_3166_1"] = names[name]
        out.append(entry)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, body, ctype="application/json"):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path.startswith("/pls/"):
            return self.send(("[playlist]\nNumberOfEntries=2\nFile1=http://127.0.0.1:9/gone\nFile2=%s/stream\n"
                              % ICY).encode(), "audio/x-scpls")
        if path.startswith("/hls/"):
            name = os.path.basename(path)
            folder = os.environ.get("HLS_DIR", "")
            if folder and os.path.isfile(os.path.join(folder, name)):
                with open(os.path.join(folder, name), "rb") as f:
                    return self.send(f.read(), "application/vnd.apple.mpegurl" if name.endswith(".m3u8")
                                     else "video/mp2t")
            self.send_response(404)
            self.end_headers()
            return
        if path.startswith("/asx/"):
            return self.send(('<asx version="3.0"><entry><ref href="http://127.0.0.1:9/gone"/></entry>'
                              '<entry><ref href="%s/stream"/></entry></asx>' % ICY).encode(), "video/x-ms-asf")
        if path.startswith("/m3u/"):
            return self.send(("#EXTM3U\n#EXTINF:-1,Liste\n%s/stream\n" % ICY).encode(), "audio/x-mpegurl")
        if not path.startswith("/json/"):
            self.send_response(404)
            self.end_headers()
            return
        if MODE == "silent":
            time.sleep(LIFETIME)
            return
        if MODE == "badjson":
            return self.send(b'[{"stationuuid": "uuid-0001", "name": "FIP", "url": ')
        if MODE == "huge":
            chunk = b'{"name": "' + b"x" * 1000 + b'", "url": "http://127.0.0.1:9/x"},'
            total = 50 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            try:
                self.wfile.write(b"[")
                sent = 0
                while sent < total:
                    self.wfile.write(chunk * 64)
                    sent += len(chunk) * 64
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if path == "/json/stations/search":
            return self.send(json.dumps(search(url.query)).encode())
        if path.startswith("/json/url/"):
            uuid = path[len("/json/url/"):]
            log = os.environ.get("CLICK_LOG")
            if log:
                with open(log, "a") as f:
                    f.write("%s %s\n" % (uuid, self.headers.get("User-Agent", "")))
            match = [s for s in stations() if s["stationuuid"] == uuid]
            return self.send(json.dumps({"ok": bool(match), "url": match[0]["url"] if match else ""}).encode())
        if path == "/json/countries":
            return self.send(json.dumps(facet("country", code=True)).encode())
        if path == "/json/languages":
            return self.send(json.dumps(facet("language")).encode())
        if path == "/json/tags":
            return self.send(json.dumps(facet("tags")).encode())
        self.send_response(404)
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
SELF["port"] = server.server_address[1]
print("PORT %d" % SELF["port"], flush=True)
threading.Timer(LIFETIME, server.shutdown).start()
server.serve_forever()
