#!/usr/bin/python3
"""The search field heard through Orca: the prefix search blind to accents, told once per found
row, the word search with its count of results, and the way back to the whole list. Run inside
scripts/test-env/desktop-session.sh.
Usage: orca_search_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import finish, private_home, type_text  # noqa: E402
from player_fixtures import make_track, write_two_card_settings  # noqa: E402
from orca_session import CONTROL, DOWN, ESCAPE, RETURN, SHIFT, TAB, UP, KeyScript, play_keys_heard  # noqa: E402

BINARY = sys.argv[1]


# In French order: Émeric among the E's, before Fabre, not after Zoé.
ROW = {"Aline": "Aline. Un. Album A. 00:03.", "Bezier": "Bezier. Chanson d'amour. Album B. 00:04.",
       "Émeric": "Émeric. Quatre. Été. 00:03.", "Fabre": "Fabre. Cinq. Album E. 00:05.",
       "Zoé": "Zoé. Amours d'hiver. Album Z. 00:04."}

keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
home, env = private_home("ondelys-orca-search-", ("music",))
music = os.path.join(home, "music")
make_track(music, "a.mp3", "Aline", "Un", "Album A", 3, 330)
make_track(music, "b.mp3", "Bezier", "Chanson d'amour", "Album B", 4, 440)
make_track(music, "e.mp3", "Émeric", "Quatre", "Été", 3, 550)
make_track(music, "f.mp3", "Fabre", "Cinq", "Album E", 5, 660)
make_track(music, "z.mp3", "Zoé", "Amours d'hiver", "Album Z", 4, 770)
settings = write_two_card_settings(home)

keys = KeyScript()
step = keys.step
LIST = "Bibliothèque musicale"
step("start-up", None, expect=LIST, within=20)
step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
# The library list becomes the list the arrows walk from the search field.
step("Down", DOWN, expect=ROW["Bezier"])
step("Up", UP, expect=ROW["Aline"])
step("Shift+Tab to the search field", TAB, SHIFT, expect="Recherche")
step("typed e: Émeric is found", None, expect=ROW["Émeric"], within=1.5, before=lambda: type_text("e"))
step("typed m: the same row is not told again", None, absent=ROW["Émeric"], wait=1.5,
     before=lambda: type_text("m"))
step("Ctrl+A selects the field's text", ord("a"), CONTROL, wait=0.6)
step("typed amour", None, until="r", wait=1.5, before=lambda: type_text("amour"))
step("Ctrl+F finds the word", ord("f"), CONTROL, expect=["2 résultats", ROW["Bezier"]], within=2)
# The row told is the list's current row: from the list, Enter plays it.
step("Tab to the list, on the row told", TAB, expect=[LIST, ROW["Bezier"]])
step("Enter plays it", RETURN, expect="Bezier – Chanson d'amour", within=1.5)
step("Escape stops it", ESCAPE, expect="Arrêt")
step("Down walks the results", DOWN, expect=ROW["Zoé"])
step("Down at the last result", DOWN, absent=ROW["Aline"])
step("Ctrl+Shift+F from the list: the whole list, still on Zoé", ord("f"), CONTROL | SHIFT,
     expect=["Liste complète", ROW["Zoé"]], within=2)
step("Up: the row before Zoé in the whole list", UP, expect=ROW["Fabre"])
step("Up to Émeric, among the E's", UP, expect=ROW["Émeric"])
# From the field, Ctrl+F on words no row holds leaves the list as it was.
step("Shift+Tab to the search field again", TAB, SHIFT, expect="Recherche")
step("Ctrl+A", ord("a"), CONTROL, wait=0.6)
step("typed xyz", None, until="z", wait=1.5, before=lambda: type_text("xyz"))
step("Ctrl+F finds nothing", ord("f"), CONTROL, expect="Aucun résultat", within=2)
step("Down from the field walks the list from where it was", DOWN, expect=ROW["Fabre"])

play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca search"))
