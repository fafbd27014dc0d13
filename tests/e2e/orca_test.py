#!/usr/bin/python3
"""What a blind user hears: Orca itself reads the real player while keys are pressed, and
its speech log is checked key by key. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_test.py PATH_TO_ONDELYS [--keep LOGDIR]"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pyatspi  # noqa: E402
from atspi_client import app_of, check, find, finish, private_home, type_text, walk  # noqa: E402
from player_fixtures import make_track, write_two_card_settings  # noqa: E402
from orca_session import (ALT, CONTROL, DELETE, DOWN, END, ESCAPE, F4, HOME, LEFT, PAGE_DOWN, RETURN, RIGHT,  # noqa: E402
                          SHIFT, SPACE, TAB, UP, KeyScript, play_keys_heard)

BINARY = sys.argv[1]


ROW = {"Aline": "Aline. Un. Album A. 00:03.", "Berger": "Berger. Deux. Album B. 00:04.",
       "Bezier": "Bezier. Trois. Album C. 00:05.", "Emeric": "Emeric. Quatre. Album D. 00:03.",
       "Fabre": "Fabre. Cinq. Album E. 00:08.", "Garnier": "Garnier. Six. Album F. 00:08."}

keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
home, env = private_home("ondelys-orca-", ("music",))
music = os.path.join(home, "music")
make_track(music, "a.mp3", "Aline", "Un", "Album A", 3, 330)
make_track(music, "b.mp3", "Berger", "Deux", "Album B", 4, 440)
make_track(music, "c.mp3", "Bezier", "Trois", "Album C", 5, 550)
make_track(music, "d.mp3", "Emeric", "Quatre", "Album D", 3, 660)
make_track(music, "e.mp3", "Fabre", "Cinq", "Album E", 8, 770)
make_track(music, "f.mp3", "Garnier", "Six", "Album F", 8, 880)
settings = write_two_card_settings(home)

library = os.path.join(settings, "bibliotheque.db")
keys = KeyScript()
step = keys.step
LIST = "Bibliothèque musicale"
step("start-up", None, expect=LIST, within=20)
# Commands that need a track say why nothing happens.
step("Enter in the empty library", RETURN, expect="Bibliothèque vide")
step("Ctrl+P in the empty library", ord("p"), CONTROL, expect="Bibliothèque vide")
step("paste a folder", ord("v"), CONTROL, expect=ROW["Aline"], within=5, wait=4)
for label, keysym, row in (("Down", DOWN, "Berger"), ("Down", DOWN, "Bezier"), ("Up", UP, "Berger"),
                           ("End", END, "Garnier"), ("Home", HOME, "Aline")):
    step(label, keysym, expect=ROW[row])
step("typed b", ord("b"), expect=ROW["Berger"])
for names in (["Playlist Automix"], ["Activer effets"], ["Carte son principal", "Capture 1"],
              ["Préécoute", "Capture 2"], ["Vider la liste Auto-Mix"], ["Lecture en cours", "Aucun fichier."],
              ["Bibliothèque"], ["Recherche"]):
    step("Tab to " + names[0], TAB, expect=names)
step("Tab back to the library", TAB, expect=[LIST, ROW["Berger"]])
# Steps that check nothing go on once Orca has named where the focus went.
step("file box", ord("i"), CONTROL, until="Nom de fichier", wait=2.5)
step("Escape closes it", ESCAPE, until=LIST, wait=1.5)
step("Down after the box", DOWN, expect=ROW["Bezier"])
step("Delete asks", DELETE, expect=["Supprimer les morceaux sélectionnés ?", "Non"], within=2)
step("Enter answers Non", RETURN, until=LIST, wait=1.5)
step("Up: nothing was deleted", UP, expect=ROW["Berger"])
step("Delete asks again", DELETE, until="Non", wait=2)
step("Shift+Tab to Oui", TAB, SHIFT, expect="Oui")
step("Space deletes", ord(" "), expect=ROW["Bezier"], within=2)
step("new playlist", ord("n"), CONTROL | SHIFT, expect="Nom de la playlist", within=2)
# Orca echoes each letter typed.
step("named Rock", None, until="R o c k", wait=0.5, before=lambda: type_text("Rock"))
step("Enter creates it", RETURN, until=LIST, wait=1.5)
step("add to a playlist", ord("a"), ALT, expect="Rock", within=2)
step("Enter chooses Rock", RETURN, expect=[ROW["Bezier"], "1 morceau ajouté à la playlist Rock"], within=2, wait=1.5)
# Deck news reach the user while the focus stays in the list.
step("Enter plays", RETURN, expect="Bezier – Trois", within=1.5)
step("Ctrl+Space pauses", SPACE, CONTROL, expect="Pause")
step("Ctrl+Space plays on", SPACE, CONTROL, expect="Lecture")
tree = {}


def read_tree():
    """The now-playing field and the time display as the accessibility tree gives them."""
    frame = find(app_of(players[-1].pid), pyatspi.ROLE_FRAME, "Ondelys Version 1.2")
    field = find(frame, pyatspi.ROLE_TEXT, "Lecture en cours")
    tree["now playing"] = field.queryText().getText(0, -1) if field else None
    tree["time"] = [a.name for a in walk(frame) if a.getRole() == pyatspi.ROLE_LABEL and a.name.startswith("Temps")]


step("the tree holds the new texts", None, before=read_tree)
# Bezier lasts 5 s: back to its start, then forward to its end.
step("Alt+Left seeks back", LEFT, ALT, expect="0 seconde")
step("Alt+Right seeks forward", RIGHT, ALT, expect="5 secondes")
step("Alt+Down lowers the volume", DOWN, ALT, expect="Volume 95 %")
step("Alt+Up raises it", UP, ALT, expect="Volume 100 %")
step("Down: the focus is still in the list", DOWN, expect=ROW["Emeric"])
# The automix: Fabre and Garnier (8 s each), then Emeric. The user hears each new track without
# leaving the list: started with Shift+Enter, moved on with Ctrl+Enter, and the crossfade that
# comes by itself 6 s before Garnier's end. Then a pre-listen with Ctrl+P, started and stopped.
ADDED_ONE = "1 morceau ajouté à l'Auto-Mix"
step("Down to Fabre", DOWN, expect=ROW["Fabre"])
step("Ctrl+J adds it to the automix", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
step("Down to Garnier", DOWN, expect=ROW["Garnier"])
step("Ctrl+J adds it after", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
step("Up", UP, expect=ROW["Fabre"])
step("Up to Emeric", UP, expect=ROW["Emeric"])
step("Ctrl+J adds it last", ord("j"), CONTROL, expect=ADDED_ONE, wait=0.8)
step("Tab to the automix list", TAB, expect=["Playlist Automix", ROW["Fabre"]])
step("Shift+Enter starts the automix", RETURN, SHIFT, expect="Fabre – Cinq", wait=0.6)
# The crossfade comes at its own time after Ctrl+Enter: it is listened for from 0.6 s after the key.
step("Ctrl+Enter crossfades to the next", RETURN, CONTROL, expect="Garnier – Six", wait=0.6, hold=0.6)
step("the crossfade 6 s before the end", None, expect="Emeric – Quatre", within=2.5)
step("Ctrl+P pre-listens", ord("p"), CONTROL, expect="Préécoute : Emeric – Quatre")
step("Alt+Shift+Left seeks the pre-listen back", LEFT, ALT | SHIFT, expect="Préécoute : 0 seconde")
step("Ctrl+P again stops it", ord("p"), CONTROL, expect="Préécoute arrêtée")
step("Escape stops the main player", ESCAPE, expect="Arrêt")
step("Tab to Activer effets", TAB, expect="Activer effets")
step("Tab to the main card", TAB, expect=["Carte son principal", "Capture 1"])
step("Page Down changes the card", PAGE_DOWN, expect="Capture 2")
step("Tab to the pre-listen card", TAB, expect="Préécoute")
step("Tab to Vider la liste Auto-Mix", TAB, expect="Vider la liste Auto-Mix")
# Three entries to lose: it asks first, "Non" focused.
step("Space asks before emptying the automix", ord(" "), expect=["Vider la liste Auto-Mix ?", "Non"], within=2)
step("Shift+Tab to Oui", TAB, SHIFT, expect="Oui")
step("Space empties the automix", ord(" "), expect="Liste Auto-Mix vidée", within=2)
# The close box asks as Quitter does, "Non" first; "Oui" ends the player with its library closed.
step("Alt+F4 asks", F4, ALT, expect=["Voulez-vous réellement quitter ?", "Non"], within=2)
step("Shift+Tab to Oui", TAB, SHIFT, expect="Oui")
# The next step waits for the player to end.
step("Space quits", ord(" "))
ended = {}


def start_again():
    """The first player has ended; a new one starts on the same library."""
    try:
        ended["code"] = players[-1].wait(10)
    except subprocess.TimeoutExpired:
        ended["code"] = None
    ended["left"] = [f for f in (library + "-wal", library + "-shm") if os.path.exists(f)]
    players.append(subprocess.Popen([BINARY], env=env, cwd=home))


# Aline, Bezier, Emeric, Fabre, Garnier: the first row is read at start-up, and it is the row the
# commands act on.
step("start-up reads the current row", None, expect=[LIST, ROW["Aline"]], within=20, wait=6,
     before=start_again)
step("Ctrl+P pre-listens the row heard", ord("p"), CONTROL, expect="Préécoute : Aline – Un")
step("Ctrl+P again stops it", ord("p"), CONTROL, expect="Préécoute arrêtée")
step("End", END, expect=ROW["Garnier"])
step("Shift+Up selects two rows", UP, SHIFT, expect=ROW["Fabre"])
step("Ctrl+J adds both", ord("j"), CONTROL, expect="2 morceaux ajoutés à l'Auto-Mix")
step("Up", UP, expect=ROW["Emeric"])
step("Shift+Tab to the search field", TAB, SHIFT, expect="Recherche")
search = {}


def read_search():
    frame = find(app_of(players[-1].pid), pyatspi.ROLE_FRAME, "Ondelys Version 1.2")
    field = find(frame, pyatspi.ROLE_TEXT, "Recherche")
    text = field.queryText() if field else None
    search["text"], search["caret"] = (text.getText(0, -1), text.caretOffset) if text else (None, None)


# "be" selects Bezier, told while the focus stays in the field; Home then moves the field's
# cursor, not the list, so Down goes on to Emeric, told too.
step("typed be: the row found is told", None, expect=ROW["Bezier"], within=1.5,
     before=lambda: type_text("be"))
# Orca reads the letter the cursor comes to.
step("Home moves the cursor", HOME, until="b", wait=0.6)
step("the field's cursor is at its start", None, before=read_search)
step("Down moves the list from the field", DOWN, expect=ROW["Emeric"])


players = []
play_keys_heard(BINARY, env, home, keys, clipboard=[music], keep=keep, players=players)
check(ended.get("code") == 0, "Oui in the close box's question ends the player with code 0 (%r)" % ended.get("code"))
check(ended.get("left") == [], "the library is closed at the end: %r left behind" % ended.get("left"))
check(search.get("text") == "be" and search.get("caret") == 0,
      "Home in the search field moves its cursor to the start: %r" % search)
check(tree.get("now playing") == "c.mp3", "after Enter the now-playing field reads %r" % tree.get("now playing"))
check(any(re.fullmatch(r"Temps restant : 00:0[0-4]", t) for t in tree.get("time") or []),
      "after Enter the time display reads the time left: %r" % tree.get("time"))
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca"))
