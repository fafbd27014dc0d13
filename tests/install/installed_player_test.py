#!/usr/bin/python3
"""The installed player, as a user starts it from the menu with a file: out of a copy of an
installed tree, with the source and build folders hidden from it, it opens its window, reads
the track's tags, plays it (an M4A: the AAC plug-in) to the capture output, and opens the radio
window on the directory it carries. Run inside scripts/test-env/desktop-session.sh.
Usage: installed_player_test.py INSTALLED_ROOT PREFIX SOURCE_DIR BUILD_DIR"""
import atexit
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

import pyatspi

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from atspi_client import app_of, check, find, finish, pump, private_home, skip, wait_for, walk  # noqa: E402

INSTALLED, PREFIX, SOURCE, BUILD = sys.argv[1:5]
MAIN_TITLE = "Ondelys Version 1.2"
TRACK_TITLE, TRACK_ARTIST = "Essai installé", "Ondelys"


def dialog(app, title, timeout=15):
    return wait_for(lambda: app and (find(app, pyatspi.ROLE_DIALOG, title) or find(app, pyatspi.ROLE_ALERT, title)),
                    timeout)


def click(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)
    pump(0.3)


def closed_port():
    """A local port where nothing listens: the radio directory server that never answers."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def loudest(capture_dir):
    """The highest sample level written to any capture device's file."""
    peak = 0.0
    for name in os.listdir(capture_dir):
        with open(os.path.join(capture_dir, name), "rb") as f:
            data = f.read()[44:]
        data = data[:len(data) - len(data) % 4]
        if data:
            peak = max(peak, max(abs(v) for v in struct.unpack("<%df" % (len(data) // 4), data)))
    return peak


def hidden_start(binary, args):
    """The command that starts `binary` in a mount namespace of its own where the source and
    build folders are empty: whatever it needs from them, it cannot have."""
    hide = [d for d in (BUILD, SOURCE) if os.path.isdir(d)]
    script = "".join('mount -t tmpfs -o size=1m,mode=0555 none "%s" || exit 97\n' % d for d in hide)
    if os.geteuid() == 0:
        return ["unshare", "--mount", "sh", "-c", script + 'exec "$0" "$@"', binary] + args
    # A user mounts as root of a user namespace, then the player runs as the user again, in one
    # inside it: as root there, the D-Bus buses would no longer know it.
    back = 'exec unshare --user --map-user=%d --map-group=%d "$0" "$@"' % (os.getuid(), os.getgid())
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script + back, binary] + args


def namespaces_refused():
    """Why hidden_start cannot work here, or None."""
    probe = subprocess.run(hidden_start("true", []), capture_output=True, text=True)
    return None if probe.returncode == 0 else (probe.stderr.strip() or "exit %d" % probe.returncode)[:300]


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}


refused = namespaces_refused()
if refused:
    skip("the source and build folders cannot be hidden from the player: " + refused)

# A copy of the installed tree, away from the source and build folders.
root = tempfile.mkdtemp(prefix="ondelys-installed-")
atexit.register(shutil.rmtree, root, True)  # also when the test fails
shutil.copytree(INSTALLED, os.path.join(root, "tree"), symlinks=True)
tree = os.path.join(root, "tree")
binary = os.path.join(tree, PREFIX.lstrip("/"), "bin", "ondelys")
home, env = private_home("ondelys-installed-home-", ("music",))
env["ONDELYS_RADIO_SERVER"] = "127.0.0.1:%d" % closed_port()
track = os.path.join(home, "music", "essai.m4a")
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=8",
                "-c:a", "aac", "-b:a", "96k", "-metadata", "title=" + TRACK_TITLE, "-metadata", "artist=" + TRACK_ARTIST,
                track], check=True)
with open(os.path.join(SOURCE, "radio-server", "download", "radio.json"), "rb") as f:
    starter = f.read()
starter_countries = [c["pays"] for c in json.loads(starter)]

player = second = None
try:
    player = subprocess.Popen(hidden_start(binary, [track]), env=env, cwd=home)
    app = wait_for(lambda: app_of(player.pid), 40)
    check(app is not None, "the installed player appears on the accessibility bus")
    if app is None:
        print("player running:", player.poll() is None)
        sys.exit(finish("installed player"))
    frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, MAIN_TITLE), 20)
    check(frame is not None, "main window %r, role frame" % MAIN_TITLE)
    library = wait_for(lambda: next((a for a in walk(frame) if a.name == "Bibliothèque musicale" and a.getRole() in
                                     (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE)), None), 10)
    check(library is not None, "library list 'Bibliothèque musicale'")

    def rows():
        if library is None:
            return None
        table = library.queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(2)] for r in range(table.nRows)]
    listed = wait_for(lambda: rows() or None, 10) if library else None
    check(listed == [[TRACK_ARTIST, TRACK_TITLE]], "the file argument is in the library with its tags: %r" % listed)
    now_playing = find(frame, pyatspi.ROLE_TEXT, "Lecture en cours") if frame else None
    shown = now_playing.queryText().getText(0, -1) if now_playing else None
    check(shown == "essai.m4a", "the now-playing field names it: %r" % shown)
    check(wait_for(lambda: loudest(os.path.join(home, "capture")) > 0.2, 15) is not None,
          "the track sounds on the capture output")

    maps = mapped_files(player.pid)
    runtime = os.path.join(home, "run", "ondelys")
    check(os.path.realpath("/proc/%d/exe" % player.pid) == os.path.realpath(binary), "the running program is the copy")
    for name in ("libondelys_audio.so", "libondelys_audio_aac.so"):
        check(os.path.join(runtime, name) in maps, "%s loaded from the private runtime folder" % name)
    check(any(os.path.basename(m).startswith("libtag.so") and m.startswith("/usr/") for m in maps),
          "TagLib loaded from the system")
    leaked = [m for m in maps if m.startswith(SOURCE + "/") or m.startswith(BUILD + "/")]
    check(leaked == [], "nothing of the source or build folders is mapped: %r" % leaked)

    # A second start with a file while the player runs: it says so and adds nothing.
    other_track = os.path.join(home, "music", "autre.m4a")
    shutil.copy(track, other_track)
    second = subprocess.Popen(hidden_start(binary, [other_track]), env=env, cwd=home)
    other = wait_for(lambda: app_of(second.pid), 30)
    box = dialog(other, "Lecteur", 20)
    check(box is not None and any(a.name == "Le lecteur est déjà en cours d'exécution." for a in walk(box)),
          "a second start says 'Le lecteur est déjà en cours d'exécution.'")
    if box is not None:
        click(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    try:
        check(second.wait(15) == 0, "and ends with code 0")
    except subprocess.TimeoutExpired:
        check(False, "and ends with code 0")
    pump(1)
    check(rows() == [[TRACK_ARTIST, TRACK_TITLE]], "its file was not added to the first one's library")

    # The radio, with no directory server: the directory the player carries.
    bar = find(frame, pyatspi.ROLE_MENU_BAR)
    item = find(bar, pyatspi.ROLE_MENU_ITEM, "Ouvrir la fenêtre de la Radio.") if bar else None
    check(item is not None, "menu entry 'Ouvrir la fenêtre de la Radio.'")
    if item is not None:
        click(item)
        box = wait_for(lambda: next((a for a in walk(app) if a.getRole() == pyatspi.ROLE_ALERT), None), 15)
        check(box is not None and any(a.name == "Impossible de vérifier les mises à jour." for a in walk(box)),
              "no server: 'Impossible de vérifier les mises à jour.'")
        if box is not None:
            click(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        radio = wait_for(lambda: next((a for a in walk(app) if a.getRole() == pyatspi.ROLE_FRAME and
                                       a.name.startswith("La radio facile !")), None), 15)
        check(radio is not None, "the radio window opens")
        countries = wait_for(lambda: find(radio, pyatspi.ROLE_LIST, "Pays"), 10) if radio else None
        names = [countries.getChildAtIndex(i).name for i in range(countries.childCount)] if countries else None
        check(names == starter_countries, "its countries are the starter directory's: %r" % names)
        stored = os.path.join(home, "data", "Ondelys", "radio.json")
        check(os.path.exists(stored) and open(stored, "rb").read() == starter,
              "the starter directory is stored as radio.json in the data folder")
    check(player.poll() is None, "the player still runs")
finally:
    for p in (player, second):
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("installed player"))
