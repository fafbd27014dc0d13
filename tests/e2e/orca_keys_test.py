#!/usr/bin/python3
"""Keys that reach their control, heard through Orca: the cue player's second keys (which the
window manager leaves to the program), the sound card selector walked and opened from the
keyboard with each chosen card said once and the library list and the volume left alone.
Run inside scripts/test-env/desktop-session.sh.
Usage: orca_keys_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import check, finish, private_home  # noqa: E402
from player_fixtures import make_track, write_two_card_settings  # noqa: E402
from orca_session import (ALT, CONTROL, DOWN, END, HOME, LEFT, RETURN, RIGHT, SHIFT, TAB, UP, KeyScript,  # noqa: E402
                          heard_between, play_keys_heard)

BINARY = sys.argv[1]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None

home, env = private_home("ondelys-orca-keys-", ("music",))
music = os.path.join(home, "music")
for name, artist, title, frequency in (("a.mp3", "Aline", "Un", 330), ("b.mp3", "Berger", "Deux", 440)):
    make_track(music, name, artist, title, "Album", 10, frequency)
settings = write_two_card_settings(home)
ROW = {"Aline": "Aline. Un. Album. 00:10.", "Berger": "Berger. Deux. Album. 00:10."}
LIST = "Bibliothèque musicale"
CARD = "Carte son principal"
# What a key taken by the window instead of the selector would make Orca say.
WINDOW_KEYS = [ROW["Aline"], ROW["Berger"], "Volume"]



class HeardScript(KeyScript):
    """A script that keeps what Orca said, to count what each step heard."""

    def verify(self, said):
        self.said = said
        super().verify(said)

    def heard_in(self, label):
        """What Orca said from the key of the step of that label to the next key."""
        i = next(n for n, s in enumerate(self.steps) if s[0] == label)
        if i >= len(self.ends):
            return ""
        return heard_between(self.said, self.marks[i], self.ends[i])


keys = HeardScript()
step = keys.step
step("start-up", None, expect=LIST, within=20)
step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
# The cue player on Ctrl+Shift+arrows.
step("Ctrl+P pre-listens", ord("p"), CONTROL, expect="Préécoute : Aline – Un")
step("Ctrl+Shift+Left seeks the pre-listen back", LEFT, CONTROL | SHIFT, expect="Préécoute : 0 seconde")
step("Ctrl+Shift+Right seeks it forward", RIGHT, CONTROL | SHIFT, until="secondes", wait=1.5)
step("Ctrl+Shift+Down lowers its volume", DOWN, CONTROL | SHIFT, expect="Préécoute volume 95 %")
step("Ctrl+Shift+Up raises it", UP, CONTROL | SHIFT, expect="Préécoute volume 100 %")
step("Ctrl+P stops it", ord("p"), CONTROL, expect="Préécoute arrêtée")
# The main card's selector: its keys choose in it, each card said once.
step("Tab to the automix list", TAB, expect="Playlist Automix")
step("Tab to Activer effets", TAB, expect="Activer effets")
step("Tab to the main card", TAB, expect=[CARD, "Capture 1"])
for label, keysym, modifiers, card in (("Down", DOWN, 0, "Capture 2"), ("Up", UP, 0, "Capture 1"),
                                       ("End", END, 0, "Capture 2"), ("Home", HOME, 0, "Sortie par défaut")):
    step(label + " chooses " + card, keysym, modifiers, expect=card, absent=WINDOW_KEYS)
step("Alt+Down opens the list", DOWN, ALT, until="List", absent=WINDOW_KEYS)
step("Down in the open list", DOWN, expect="Capture 1", absent=WINDOW_KEYS)
step("Enter chooses it", RETURN, expect=[CARD, "Capture 1"], absent=WINDOW_KEYS)
step("Alt+Up changes nothing", UP, ALT, absent=WINDOW_KEYS + ["Capture", "Sortie"])
step("Shift+Tab back to Activer effets", TAB, SHIFT, expect="Activer effets")
step("Shift+Tab to the automix list", TAB, SHIFT, expect="Playlist Automix")
step("Shift+Tab to the library, where its row is", TAB, SHIFT, expect=[LIST, ROW["Aline"]])

play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep)

# Each card chosen is said once after its key: not also by the player over what Orca read.
for label, card in (("Down chooses Capture 2", "Capture 2"), ("End chooses Capture 2", "Capture 2"),
                    ("Enter chooses it", "Capture 1")):
    heard = keys.heard_in(label)
    check(heard.count(card) == 1, "%s: %r said once (heard %r)" % (label, card, heard[:300]))
forward = keys.heard_in("Ctrl+Shift+Right seeks it forward")
check(re.search(r"Préécoute : [56] secondes", forward) is not None,
      "Ctrl+Shift+Right: the pre-listen 5 s on (heard %r)" % forward[:300])
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca keys"))
