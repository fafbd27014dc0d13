#!/usr/bin/python3
"""The real player on the capture backend, driven by keys as a user would: Enter plays the
library's first row on the main card, Ctrl+P pre-listens to the last row on the cue card
while the main track goes on. The captured WAV files are the proof.
Run inside scripts/test-env/desktop-session.sh. Usage: binary_decks_test.py PATH_TO_ONDELYS"""
import atexit
import array
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from atspi_client import app_of, check, find, finish, press, pump, wait_for, walk  # noqa: E402

BINARY = sys.argv[1]
CONTROL_MASK, RETURN, HOME, END = 4, 0xff0d, 0xff50, 0xff57
LISTS = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE)


def captured_left(path):
    """The left channel of a capture WAV as far as its header says it is written."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 44:
        return []
    size = min(int.from_bytes(data[40:44], "little"), len(data) - 44)
    samples = array.array("f")
    samples.frombytes(data[44:44 + size // 8 * 8])
    return samples[0::2]


def frames_at(samples, level):
    return sum(1 for s in samples if abs(s - level) < 1e-4)


home = tempfile.mkdtemp(prefix="ondelys-decks-")
atexit.register(shutil.rmtree, home, True)  # also when the test fails
data = os.path.join(home, "data", "Ondelys")
capture = os.path.join(home, "capture")
for d in (data, capture, os.path.join(home, "music")):
    os.makedirs(d)
os.makedirs(os.path.join(home, "run"), mode=0o700)
tracks = [("a.wav", "Artiste A", 0.5), ("b.wav", "Artiste B", 0.25)]
for name, _, level in tracks:
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "aevalsrc=%s|%s:s=44100:d=30" % (level, level),
                    "-c:a", "pcm_f32le", os.path.join(home, "music", name)], check=True)
db = sqlite3.connect(os.path.join(data, "bibliotheque.db"))
db.execute("CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER)")
for name, artist, _ in tracks:
    db.execute("INSERT INTO tracks VALUES (?,?,?,?,?,?)", (os.path.join(home, "music", name), artist, name, "", "00:30", 0))
db.commit()
db.close()
# An earlier session chose "Capture 1" for the main player and "Capture 2" for the cue.
with open(os.path.join(data, "Ondelys.ini"), "wb") as f:
    f.write(b"\xef\xbb\xbf\r\n[Player]\r\nDevicePrincipal = 1\r\nDevicePreecoute = 2\r\nMasterVolume = 1.000000\r\n"
            b"Preecoute = 1.000000\r\n[RadioPlayer]\r\nmasterradiovolume = 1.000000\r\n")

env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "run"),
           ONDELYS_AUDIO_OUTPUT="capture:" + capture)
player = subprocess.Popen([BINARY], env=env, cwd=home)
main_file, cue_file = os.path.join(capture, "device-1.wav"), os.path.join(capture, "device-2.wav")
try:
    app = wait_for(lambda: app_of(player.pid), 30)
    frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Ondelys Version 1.2"), 30) if app else None
    check(frame is not None, "the player starts")
    if frame is None:
        sys.exit(1)
    library = wait_for(lambda: next((a for a in walk(frame) if a.getRole() in LISTS and a.name == "Bibliothèque musicale"),
                                    None), 10)
    now_playing = find(frame, pyatspi.ROLE_TEXT, "Lecture en cours")
    library.queryComponent().grabFocus()
    pump(0.5)

    press(HOME)
    pump(0.3)
    press(RETURN)
    pump(1.5)
    main = captured_left(main_file)
    check(frames_at(main, 0.5) > 22050, "Enter plays the first row on the main card (%d frames)" % frames_at(main, 0.5))
    check(frames_at(captured_left(cue_file), 0.5) == 0, "nothing of it on the cue card")
    text = now_playing.queryText() if now_playing else None
    check(text is not None and text.getText(0, -1) == "a.wav", "the now-playing field names it")

    press(END)
    pump(0.3)
    press(ord("p"), CONTROL_MASK)
    pump(1.5)
    main, cue = captured_left(main_file), captured_left(cue_file)
    check(frames_at(cue, 0.25) > 22050, "Ctrl+P pre-listens to the last row on the cue card (%d frames)" % frames_at(cue, 0.25))
    check(frames_at(main, 0.25) == 0, "nothing of the pre-listen on the main card")
    check(len(main) > 0 and abs(main[-1] - 0.5) < 1e-4, "the main track goes on meanwhile")
finally:
    if player.poll() is None:
        player.kill()
    player.wait()

sys.exit(finish("decks on the real player"))
