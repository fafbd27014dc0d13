#!/usr/bin/python3
"""What a blind user hears of the menus: Orca reads the real player while the menu bar is entered
with Alt again and again, its menus walked, a submenu opened and left, entries read, and the
menus left with Escape and with Alt, back on the list and its row. Run inside
scripts/test-env/desktop-session.sh.
Usage: orca_menus_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import finish, private_home  # noqa: E402
from orca_session import ALT_KEY, CONTROL, DOWN, ESCAPE, F10, LEFT, RIGHT, UP, KeyScript, play_keys_heard  # noqa: E402

BINARY = sys.argv[1]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None

home, env = private_home("ondelys-orca-menus-", ("music",))
music = os.path.join(home, "music")
for name, artist, title, frequency in (("a.mp3", "Aline", "Un", 330), ("b.mp3", "Berger", "Deux", 440),
                                       ("c.mp3", "Bezier", "Trois", 550)):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:sample_rate=44100:duration=3" % frequency, "-ac", "2",
                    "-metadata", "artist=" + artist, "-metadata", "title=" + title, "-metadata", "album=Album",
                    os.path.join(music, name)], check=True)
ROW = {"Aline": "Aline. Un. Album. 00:03.", "Berger": "Berger. Deux. Album. 00:03.",
       "Bezier": "Bezier. Trois. Album. 00:03."}
LIST = "Bibliothèque musicale"
TITLES = ["Fichier", "édition", "Affichage", "Lecture", "Streaming Radio"]

keys = KeyScript()
step = keys.step
step("start-up", None, expect=LIST, within=20)
# The bar is entered again and again from the list: each time its first menu is heard, and
# nothing gives the focus back to the list while the menu is open. An absence is heard only by
# listening: each step that names one is listened to for its whole `wait` (1.2 s unless given).
for n in range(1, 6):
    step("Alt enters the menu bar (%d)" % n, ALT_KEY, expect="Fichier", absent=LIST, wait=1.5)
    step("Escape leaves it for the list (%d)" % n, ESCAPE, expect=LIST, absent=TITLES, within=2, wait=2.5)
step("F10 enters the menu bar", F10, expect="Fichier", absent=LIST, wait=1.5)
step("Escape leaves it", ESCAPE, expect=LIST, within=2)


step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
step("Down in the list", DOWN, expect=ROW["Berger"])
# Menu to menu: each menu is named as it opens, round the bar both ways.
step("Alt", ALT_KEY, expect="Fichier", absent=LIST)
for label, key, title in (("Right", RIGHT, "édition"), ("Right", RIGHT, "Affichage"), ("Right", RIGHT, "Lecture"),
                          ("Left", LEFT, "Affichage"), ("Left", LEFT, "édition"), ("Left", LEFT, "Fichier"),
                          ("Left round the bar", LEFT, "A Propos"), ("Right round the bar", RIGHT, "Fichier")):
    step("%s to %s" % (label, title), key, expect=title, absent=LIST)
# Entries, and a submenu opened and left both ways: its entry is heard again.
for entry in ("Nouvelle Bibliothèque... Ctrl+N", "Charger une nouvelle Bibliothèque Musiquale... Ctrl+O",
              "Ouvrir un Dossier Contenant des fichiers musicaux... Shift+Ctrl+O",
              "Importer un fichier audio .MP3 , M4a, WAV, OGG... Ctrl+I", "Playlists..."):
    step("Down to " + entry, DOWN, expect=entry, absent=LIST)
step("Right opens the submenu", RIGHT, expect="Nouvelle Playlist... Ctrl+Shift+N", absent=LIST)
step("Down in the submenu", DOWN, expect="Importer une Playlist .M3U... Ctrl+Shift+i", absent=LIST)
step("Left leaves the submenu", LEFT, expect="Playlists...", absent=LIST)
step("Right opens it again", RIGHT, expect="Nouvelle Playlist... Ctrl+Shift+N", absent=LIST)
step("Escape leaves the submenu", ESCAPE, expect="Playlists...", absent=LIST)
step("Down past the submenu", DOWN, expect="Sauver la Bibliothèque... Ctrl+S", absent=LIST)
step("Right from an entry: the next menu", RIGHT, expect="édition", absent=LIST)
step("Down in it", DOWN, expect="Coller des fichiers Multi-media depuis l'explorateur Windows... Ctrl+V", absent=LIST)
# Escape leaves the menus where the user came from: the list and its row, and the bar is left
# for good: Right no longer walks the menus, it stays in the list, where Down moves on.
step("Escape: back on the list and its row", ESCAPE, expect=[LIST, ROW["Berger"]], absent=TITLES, within=2, wait=2.5)
step("Right stays in the list", RIGHT, absent=TITLES + ["Coller"], wait=1.5)
step("Down moves on in the list", DOWN, expect=ROW["Bezier"], absent=TITLES)
# Alt in the menus leaves them too.
step("Alt", ALT_KEY, expect="Fichier", absent=LIST)
step("Down", DOWN, expect="Nouvelle Bibliothèque... Ctrl+N", absent=LIST)
step("Alt leaves the menus for the list", ALT_KEY, expect=[LIST, ROW["Bezier"]], absent=TITLES, within=2, wait=2.5)
step("Up stays in the list", UP, expect=ROW["Berger"], absent=TITLES)

play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca menus"))
