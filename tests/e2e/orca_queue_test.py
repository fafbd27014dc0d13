#!/usr/bin/python3
"""The automix list edited and heard through Orca: the entry on air read "en cours" first,
Ctrl+X and Ctrl+Shift+V saying what they did, Delete taking entries out of the list and none
out of the library, and "Vider la liste Auto-Mix" asking first. Run inside
scripts/test-env/desktop-session.sh.
Usage: orca_queue_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import shutil
import sqlite3
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import check, finish, private_home  # noqa: E402
from player_fixtures import make_track, write_two_card_settings  # noqa: E402
from orca_session import (CONTROL, DELETE, DOWN, END, F3, F5, HOME, RETURN, SHIFT, SPACE, TAB,  # noqa: E402
                          KeyScript, play_keys_heard)

BINARY = sys.argv[1]


# A row as Orca reads it, in the library list and in the automix list alike.
ROW = {"Aline": "Aline. Un. Album A. 00:08.", "Berger": "Berger. Deux. Album B. 00:04.",
       "Bezier": "Bezier. Trois. Album C. 00:05."}
ON_AIR = "en cours, " + ROW["Aline"]

keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
home, env = private_home("ondelys-orca-queue-", ("music",))
music = os.path.join(home, "music")
make_track(music, "a.mp3", "Aline", "Un", "Album A", 8, 330)
make_track(music, "b.mp3", "Berger", "Deux", "Album B", 4, 440)
make_track(music, "c.mp3", "Bezier", "Trois", "Album C", 5, 550)
settings = write_two_card_settings(home)

ADDED_ONE = "1 morceau ajouté à l'Auto-Mix"
LIST = "Bibliothèque musicale"
AUTOMIX = "Playlist Automix"
keys = KeyScript()
step = keys.step
step("start-up", None, expect=LIST, within=20)
step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
# Aline alone in the list: nothing follows it, so nothing hands over before the pause.
step("Ctrl+J adds Aline", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
# On its first focus Orca reads the list and the first cell of its row.
step("Tab to the automix list", TAB, expect=[AUTOMIX, "Aline"])
step("Shift+Enter starts it", RETURN, SHIFT, expect="Aline – Un", wait=0.6)
# Paused, the entry stays on air while the list is edited.
step("Ctrl+Space pauses", SPACE, CONTROL, expect="Pause")
step("F3 while paused", F3, expect="En pause, reste")
step("Shift+Tab to the library", TAB, SHIFT, expect=LIST)
step("Down to Berger", DOWN, expect=ROW["Berger"])
step("Ctrl+J adds Berger", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
step("Down to Bezier", DOWN, expect=ROW["Bezier"])
step("Ctrl+J adds Bezier", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
step("Tab: the entry on air reads en cours first", TAB, expect=[AUTOMIX, ON_AIR])
step("End to Bezier", END, expect=ROW["Bezier"])
step("Ctrl+X cuts it", ord("x"), CONTROL, expect="Coupé : Bezier – Trois")
step("Home to the entry on air", HOME, expect=ON_AIR)
step("Ctrl+Shift+V pastes before it", ord("v"), CONTROL | SHIFT, expect="Collé avant : Aline – Un")
# Bezier first now: what follows the entry on air is still Berger.
step("F5 names what follows the entry on air", F5, expect="En pause : Aline – Un. Ensuite : Berger – Deux, album Album B")
# The user is left on the row that took Bezier's place, the entry on air: Orca reads its first cell.
step("Delete takes Bezier out of the list", DELETE, expect=["Retiré de l'Auto-Mix : Bezier – Trois", "en cours, Aline"],
     absent="Supprimer les morceaux sélectionnés")
step("Shift+Tab to the library", TAB, SHIFT, expect=LIST)
step("Home", HOME, expect=ROW["Aline"])
step("End: Bezier is still in the library", END, expect=ROW["Bezier"])
step("Tab to the automix list", TAB, expect=AUTOMIX)
for names in (["Activer effets"], ["Carte son principal"], ["Préécoute"], ["Vider la liste Auto-Mix"]):
    step("Tab to " + names[0], TAB, expect=names)
step("Space asks first", ord(" "), expect=["Vider la liste Auto-Mix ?", "Non"], within=2)
step("Enter answers Non", RETURN, until="Vider la liste Auto-Mix", wait=1.5)
step("Space asks again", ord(" "), until="Non", wait=2)
step("Shift+Tab to Oui", TAB, SHIFT, expect="Oui")
step("Space empties the list", ord(" "), expect="Liste Auto-Mix vidée", within=2)

play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep)
with sqlite3.connect(os.path.join(settings, "bibliotheque.db")) as db:
    tracks = sorted(os.path.basename(p) for (p,) in db.execute("SELECT path FROM tracks"))
check(tracks == ["a.mp3", "b.mp3", "c.mp3"], "the library keeps its three tracks: %r" % tracks)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca queue"))
