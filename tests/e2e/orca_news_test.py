#!/usr/bin/python3
"""Every success heard, once: Orca reads the real player while files are pasted, an M3U list
with a missing file is imported, the library is sorted, a playlist is created and chosen, and
a radio station is played. Each news must come after the row or control Orca reads as the list
refills or the focus comes back, so that reading does not cut it, and the radio's "Lecture en
cours" is heard once. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_news_test.py PATH_TO_ONDELYS ENGINE_FIXTURES_DIR [--keep LOGDIR]"""
import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from atspi_client import check, finish, private_home, type_text  # noqa: E402
from orca_session import (ALT_KEY, CONTROL, DOWN, ESCAPE, RETURN, RIGHT, SHIFT, SPOKEN, TAB, KeyScript,  # noqa: E402
                          play_keys_heard, seconds_of_day)

BINARY, FIXTURES = sys.argv[1], sys.argv[2]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None


def make_track(folder, name, artist, title, seconds, frequency):
    path = os.path.join(folder, name)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:sample_rate=44100:duration=%d" % (frequency, seconds), "-ac", "2",
                    "-metadata", "artist=" + artist, "-metadata", "title=" + title, "-metadata", "album=Album",
                    path], check=True)
    return path


def serve(args):
    """A test server that prints "PORT <n>" first."""
    process = subprocess.Popen(["python3"] + args, stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline().split()[1])


# How Orca reads a row; kept in one place, as the list's spoken form may change.
ROW = {"Aline": "Aline. Un. Album. 00:03.", "Berger": "Berger. Deux. Album. 00:03.",
       "Bezier": "Bezier. Trois. Album. 00:03."}
LIST = "Bibliothèque musicale"

home, env = private_home("ondelys-orca-news-", ("music", "lists", "served/download"))
music = os.path.join(home, "music")
a = make_track(music, "a.mp3", "Aline", "Un", 3, 330)
b = make_track(music, "b.mp3", "Berger", "Deux", 3, 440)
c = make_track(music, "c.mp3", "Bezier", "Trois", 3, 550)
m3u = os.path.join(home, "lists", "Matinale.m3u")
with open(m3u, "w") as f:
    f.write("#EXTM3U\n%s\n%s\n%s\n" % (b, os.path.join(home, "lists", "gone.mp3"), c))

icy, icy_port = serve([os.path.join(HERE, "..", "engine", "icy_server.py"), FIXTURES, "300"])
with open(os.path.join(home, "served/download/radioversion.txt"), "w") as f:
    f.write("1")
with open(os.path.join(home, "served/download/radio.json"), "w") as f:
    json.dump([{"pays": "France", "radios": [{"nom": "Station test", "url": "http://127.0.0.1:%d/stream" % icy_port}]}],
              f)
directory, directory_port = serve([os.path.join(HERE, "..", "radio", "directory_server.py"),
                                   os.path.join(home, "served"), "300"])
env["ONDELYS_RADIO_SERVER"] = "127.0.0.1:%d" % directory_port

keys = KeyScript()
# (step index, the news, what Orca reads of the list or the focus that must not come after it)
after = []
once = []


def step(*args, **kwargs):
    keys.step(*args, **kwargs)
    return len(keys.steps) - 1


def told(index, news):
    after.append((index, news, list(ROW.values()) + [LIST]))


step("start-up", None, expect=LIST, within=20)
told(step("Ctrl+V pastes the folder", ord("v"), CONTROL, expect=[ROW["Aline"], "3 morceaux importés"], within=5,
          wait=4), "3 morceaux importés")
step("Ctrl+Shift+I opens the M3U box", ord("i"), CONTROL | SHIFT, until="Nom de fichier", wait=2.5)
step("the list's path typed", None, before=lambda: type_text(m3u))
MISSING = "2 morceaux importés, 1 fichier introuvable"
told(step("Enter imports it: the missing entry counted", RETURN, expect=MISSING, within=5, wait=4), MISSING)
# The sort commands are in the Affichage menu.
step("Alt opens the first menu", ALT_KEY, expect="Fichier")
step("Right", RIGHT, until="édition", wait=0.6)
step("Right to Affichage", RIGHT, expect="Affichage")
step("Down to the first sort", DOWN, expect="Trier par artiste")
step("Down to the title sort", DOWN, expect="Trier par Titre")
told(step("Enter sorts by title", RETURN, expect=[LIST, "Trié par titre"], within=3), "Trié par titre")
step("Ctrl+Shift+N asks a name", ord("n"), CONTROL | SHIFT, expect="Nom de la playlist", within=2)
step("named Soir", None, until="S o i r", wait=0.5, before=lambda: type_text("Soir"))
told(step("Enter creates it", RETURN, expect=[LIST, "Playlist Soir créée"], within=3), "Playlist Soir créée")
step("Shift+Tab to the search field", TAB, SHIFT, expect="Recherche")
step("Shift+Tab to the playlists", TAB, SHIFT, expect="Bibliothèque")
players = []
# The selector lists "Toutes les musiques", then the playlists in name order; Down chooses in it.
CHOSEN = "Matinale, 2 morceaux"
index = step("Down chooses Matinale", DOWN, expect=CHOSEN, within=2)
after.append((index, CHOSEN, ["Matinale."]))
step("Down chooses Soir", DOWN, expect="Soir, 0 morceau", within=2)
# The radio: its window opened from the menu, its directory updated, a station played.
step("Alt opens the first menu again", ALT_KEY, expect="Fichier")
for title in ("édition", "Affichage", "Lecture"):
    step("Right", RIGHT, until=title, wait=0.6)
step("Right to the radio menu", RIGHT, expect="Streaming Radio")
step("Down to its entry", DOWN, expect="Ouvrir la fenêtre de la Radio")
step("Return opens the radio", RETURN, expect="Voulez-vous la télécharger ?", within=4)
step("Enter accepts the update", RETURN, expect="Mise à jour terminée.", within=4, wait=3)
step("Enter closes the box: the countries", RETURN, expect=["Pays", "France"], within=2, wait=1.5)
step("Tab to the stations", TAB, expect=["Stations", "Station test"])
# Heard for 2 s: a second "Lecture en cours" would come within that time.
once.append((step("Enter plays the station", RETURN, expect=["Connexion...", "Lecture en cours"], within=6, hold=2),
             "Lecture en cours"))
step("Escape stops it", ESCAPE, expect="Arrêt")
step("Ctrl+W closes the radio window", ord("w"), CONTROL, expect="Ondelys Version 1.2", within=2)

log_folder = tempfile.mkdtemp(prefix="ondelys-orca-news-log-")
atexit.register(shutil.rmtree, log_folder, True)  # also when the test fails
try:
    alive = play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=log_folder, players=players)
finally:
    for server in (icy, directory):
        server.kill()

with open(os.path.join(log_folder, "orca-debug.out"), encoding="utf-8", errors="replace") as f:
    said = [(seconds_of_day(h, m, s), " ".join(text.split())) for h, m, s, text in SPOKEN.findall(f.read())]
if keep:
    shutil.copy(os.path.join(log_folder, "orca-debug.out"), keep)


def in_steps(first, last):
    """What Orca said from step `first`'s key to the end of step `last`."""
    start = keys.marks[first] if first < len(keys.marks) else None
    end = keys.ends[min(last, len(keys.ends) - 1)] if keys.ends else None
    if start is None or end is None:
        return []
    return [(t, text) for t, text in said if start <= t <= end]


# A reading that comes late may come after the step has ended: the next step is heard too.
for index, news, readings in after:
    label = keys.steps[index][0]
    heard = in_steps(index, index + 1)
    times = [t for t, text in heard if news in text]
    late = [text for t, text in heard if times and t > times[0] and any(r in text for r in readings)]
    check(bool(times) and not late, "%s: %r comes after what Orca reads of the list (read after it: %r)"
          % (label, news, late))
for index, news in once:
    label = keys.steps[index][0]
    count = sum(text.count(news) for _, text in in_steps(index, index))
    check(count == 1, "%s: Orca says %r once (%d times)" % (label, news, count))
check(alive, "the player still runs after the last key")
shutil.rmtree(log_folder, ignore_errors=True)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca news"))
