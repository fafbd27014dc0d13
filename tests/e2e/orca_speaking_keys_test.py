#!/usr/bin/python3
"""What a presenter hears on demand: Orca reads the real player while the speaking keys are
pressed (the time left, the pre-listen, what plays and comes next, the time of day, the automix
list), each answered within a second with the focus left on the library list, then the keyboard
help opened and closed. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_speaking_keys_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import app_of, finish, private_home, wait_for, walk  # noqa: E402
from player_fixtures import make_track, write_two_card_settings  # noqa: E402
from orca_session import (CONTROL, DOWN, ESCAPE, F3, F4, F5, F6, F7, F11, RETURN, UP, KeyScript,  # noqa: E402
                          play_keys_heard)

BINARY = sys.argv[1]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None

home, env = private_home("ondelys-orca-keys-", ("music",))
music = os.path.join(home, "music")
for name, artist, title, seconds, frequency in (("a.mp3", "Aline", "Un", 40, 330),
                                                ("b.mp3", "Berger", "Deux", 40, 440)):
    make_track(music, name, artist, title, "Album", seconds, frequency)
settings = write_two_card_settings(home)

LIST = "Bibliothèque musicale"
ROW = {"Aline": "Aline. Un. Album. 00:40.", "Berger": "Berger. Deux. Album. 00:40."}
# Had the focus moved, Orca would name the control it went to.
MOVED = [LIST, "Playlist Automix", "Recherche"]
ADDED_ONE = "1 morceau ajouté à l'Auto-Mix"

keys = KeyScript()
step = keys.step
step("start-up", None, expect=LIST, within=20)
step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
step("F3 with nothing playing", F3, expect="Aucune lecture", absent=MOVED)
step("F4 with no pre-listen", F4, expect="Préécoute : aucune lecture", absent=MOVED)
# " h", not " h ": on the hour itself the answer reads "14 h, ...".
step("F6: the time and the top of the hour", F6, expect=" h", absent=MOVED)
step("F7 with an empty automix list", F7, expect="File d'attente vide", absent=MOVED)
players = []


def automix_holds(n):
    """Waits (5 s at most) until the automix view has `n` rows."""
    def rows():
        view = next((a for a in walk(app_of(players[-1].pid)) if a.name == "Playlist Automix"), None)
        return view is not None and view.queryTable().nRows == n
    return lambda: wait_for(rows, 5)


# The add reads the track's tags and fills the automix view: the next key waits for it.
step("Down to Berger", DOWN, expect=ROW["Berger"])
step("Ctrl+J adds Berger to the automix", ord("j"), CONTROL, expect=ADDED_ONE)
step("Up to Aline", UP, expect=ROW["Aline"], before=automix_holds(1))
step("Enter plays Aline", RETURN, expect="Aline – Un", within=1.5)
step("F3: the time left", F3, expect=["Reste 3", "secondes"], absent=MOVED + ["écoulé"], wait=1.5)
# The second press comes 0.2 s after the first, well within the moment that makes it a double one.
step("F3 once", F3, hold=0.2)
step("F3 twice quickly: elapsed and whole times too", F3, expect=["écoulé", "durée totale 40 secondes"],
     absent=MOVED)
step("F5: what plays and what comes next, on the clock", F5,
     expect=["En cours : Aline – Un", "Ensuite : Berger – Deux, album Album, à ", " h"], absent=MOVED)
# Aline's rest and Berger, the first entry queued, which follows it.
step("F7: the automix list from the playing position", F7, expect=["File d'attente : 1 minute", "2 morceaux"],
     absent=MOVED)
step("Down: the focus was left in the list", DOWN, expect=ROW["Berger"])
step("F11 opens the keyboard help", F11, expect=["Aide clavier", "Touches du programme"], within=2)
step("Down reads the next line", DOWN, expect="Ctrl+N : Nouvelle Bibliothèque")
step("Escape closes it: back in the list", ESCAPE, expect=LIST, within=2)
step("Escape stops the main player", ESCAPE, expect="Arrêt")

play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep, players=players)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca speaking keys"))
