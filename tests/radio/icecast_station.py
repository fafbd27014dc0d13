#!/usr/bin/env python3
"""A private Icecast 2 server on loopback, fed by ffmpeg sources, for the radio tests.

Usage: icecast_station.py [LIFETIME_S=120]
Starts icecast2 with its own config in a temporary folder on a free port, then one
`ffmpeg -re` source per mount below (a tone, encoded live), waits until every mount
answers, and prints "PORT <n>". Titles go to the MP3/AAC mounts through the admin
interface ("Artiste N - Titre N", N counting up every TITLE_PERIOD_S); the Ogg mounts
carry theirs in their stream comments ("Artiste Ogg - Titre <mount>").
Commands on stdin, one a line:
  kill MOUNT     the mount's source dies (its listeners lose the stream)
Ends, stopping every process and removing its folder, when stdin closes, on SIGTERM,
or after LIFETIME_S.
"""
import atexit
import base64
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

LIFETIME = float(sys.argv[1]) if len(sys.argv) > 1 else 120.0
PERIOD = float(os.environ.get("TITLE_PERIOD_S", "2"))
PASSWORD = "ondelys-test"

# mount: (content type, ffmpeg output options). Like a live encoder, each source sends each
# packet as it is made (ffmpeg would otherwise hold 32 KB: 8 s at 32 kbit/s) and Ogg pages of
# a quarter of a second (ffmpeg's default is a second).
MOUNTS = {
    "/mp3-128": ("audio/mpeg", ["-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"]),
    "/mp3-32": ("audio/mpeg", ["-c:a", "libmp3lame", "-b:a", "32k", "-ar", "22050", "-f", "mp3"]),
    "/aac": ("audio/aac", ["-c:a", "aac", "-b:a", "96k", "-f", "adts"]),
    "/vorbis.ogg": ("application/ogg", ["-c:a", "libvorbis", "-b:a", "96k", "-page_duration", "250000", "-f", "ogg"]),
    "/opus.ogg": ("audio/ogg", ["-c:a", "libopus", "-b:a", "64k", "-ar", "48000", "-page_duration", "250000",
                                "-f", "ogg"]),
}
ICY_MOUNTS = ("/mp3-128", "/mp3-32", "/aac")

CONFIG = """<icecast>
  <location>loopback</location>
  <admin>test@localhost</admin>
  <limits>
    <clients>50</clients><sources>10</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>5</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65536</burst-size>
  </limits>
  <authentication>
    <source-password>{pw}</source-password><relay-password>{pw}</relay-password>
    <admin-user>admin</admin-user><admin-password>{pw}</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths>
    <basedir>{dir}</basedir><logdir>{dir}/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http_status(port, path, auth=False):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), method="GET")
    if auth:
        token = base64.b64encode(("admin:" + PASSWORD).encode()).decode()
        request.add_header("Authorization", "Basic " + token)
    try:
        with urllib.request.urlopen(request, timeout=2) as answer:
            if not auth:
                answer.read(1)
            return answer.status
    except Exception:
        return 0


folder = tempfile.mkdtemp(prefix="ondelys-icecast-")
atexit.register(shutil.rmtree, folder, True)  # also when the test fails
processes = {}
server = None
ending = threading.Event()


def stop_all(*_):
    ending.set()


def clean_up():
    for p in list(processes.values()) + ([server] if server else []):
        if p.poll() is None:
            p.terminate()
    for p in list(processes.values()) + ([server] if server else []):
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    shutil.rmtree(folder, ignore_errors=True)


signal.signal(signal.SIGTERM, stop_all)
signal.signal(signal.SIGINT, stop_all)
try:
    port = free_port()
    os.makedirs(os.path.join(folder, "log"))
    owner = ""
    if os.geteuid() == 0:
        # icecast refuses to run as root; the user it becomes must reach and write its log.
        owner = "<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
        os.chmod(folder, 0o755)
        shutil.chown(os.path.join(folder, "log"), "nobody", "nogroup")
    config = os.path.join(folder, "icecast.xml")
    with open(config, "w") as f:
        f.write(CONFIG.format(pw=PASSWORD, port=port, dir=folder, owner=owner))
    server = subprocess.Popen(["icecast2", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 10
    while http_status(port, "/status-json.xsl") != 200:
        if time.time() > deadline or server.poll() is not None:
            sys.exit("icecast did not start")
        time.sleep(0.05)

    def start_source(mount):
        ctype, options = MOUNTS[mount]
        tag = ["-metadata", "artist=Artiste Ogg", "-metadata", "title=Titre " + mount.strip("/")]
        command = (["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100", "-flush_packets", "1"] + options + (tag if "ogg" in mount else [])
                   + ["-content_type", ctype, "icecast://source:%s@127.0.0.1:%d%s" % (PASSWORD, port, mount)])
        processes[mount] = subprocess.Popen(command, stdout=subprocess.DEVNULL)

    for mount in MOUNTS:
        start_source(mount)
    deadline = time.time() + 15
    for mount in MOUNTS:
        while http_status(port, mount) != 200:
            if time.time() > deadline:
                sys.exit("mount %s did not come up" % mount)
            time.sleep(0.05)

    def titles():
        k = 0
        while not ending.is_set():
            song = urllib.parse.quote("Artiste %d - Titre %d" % (k, k))
            for mount in ICY_MOUNTS:
                if processes[mount].poll() is None:
                    http_status(port, "/admin/metadata?mount=%s&mode=updinfo&song=%s" % (mount, song), auth=True)
            k += 1
            ending.wait(PERIOD)

    threading.Thread(target=titles, daemon=True).start()

    def commands():
        for line in sys.stdin:
            words = line.split()
            if len(words) == 2 and words[0] == "kill" and words[1] in processes:
                processes[words[1]].kill()
        ending.set()

    threading.Thread(target=commands, daemon=True).start()
    print("PORT %d" % port, flush=True)
    ending.wait(LIFETIME)
finally:
    clean_up()
