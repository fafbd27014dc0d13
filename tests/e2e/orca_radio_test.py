#!/usr/bin/python3
"""What a blind user hears of the radio: Orca reads the real player while the radio window is
opened from the menu with the keyboard, its directory updated, a country chosen, a station
played and added to the favourites, its title read, its volume changed, stopped, the
favourites manager opened and closed each way, and the radio window closed by Ctrl+W and,
opened again, by its close box. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_radio_test.py PATH_TO_ONDELYS ENGINE_FIXTURES_DIR [--keep LOGDIR]"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from atspi_client import check, finish, private_home  # noqa: E402
from orca_session import (ALT, ALT_KEY, CONTROL, DOWN, ESCAPE, F2, F3, F4, RETURN, RIGHT, SHIFT, SPACE, TAB,  # noqa: E402
                          UP, KeyScript, play_keys_heard)

BINARY, FIXTURES = sys.argv[1], sys.argv[2]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None


def serve(args):
    """A test server that prints "PORT <n>" first."""
    process = subprocess.Popen(["python3"] + args, stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline().split()[1])


home, env = private_home("ondelys-orca-radio-", ("served/download",))
icy, icy_port = serve([os.path.join(HERE, "..", "engine", "icy_server.py"), FIXTURES, "300"])
with open(os.path.join(home, "served/download/radioversion.txt"), "w") as f:
    f.write("1")
with open(os.path.join(home, "served/download/radio.json"), "w") as f:
    stream = "http://127.0.0.1:%d/stream" % icy_port
    json.dump([{"pays": "France", "radios": [{"nom": "Station test", "url": stream},
                                             {"nom": "Station lente", "url": "http://127.0.0.1:%d/late" % icy_port}]},
               {"pays": "Belgique", "radios": [{"nom": "Station belge", "url": stream}]}], f)
directory, directory_port = serve([os.path.join(HERE, "..", "radio", "directory_server.py"),
                                   os.path.join(home, "served"), "300"])
env["ONDELYS_RADIO_SERVER"] = "127.0.0.1:%d" % directory_port

keys = KeyScript()
step = keys.step
step("start-up", None, expect="Bibliothèque musicale", within=20)
step("Alt opens the first menu", ALT_KEY, expect="Fichier")
# On the way to the radio menu, each menu is named as it opens.
MENUS = ("édition", "Affichage", "Lecture")
for title in MENUS:
    step("Right", RIGHT, until=title, wait=0.6)
step("Right to the radio menu", RIGHT, expect="Streaming Radio")
step("Down to its entry", DOWN, expect="Ouvrir la fenêtre de la Radio")
step("Return opens the radio", RETURN,
     expect=["Une nouvelle Mise à jour des radios", "est disponible. Voulez-vous la télécharger ?"], within=4)
step("Enter accepts the update", RETURN, expect="Mise à jour terminée.", within=4, wait=3)
# Only the control that has the focus is heard: never the station list that the program
# fills beside the countries, nor the favourites list refilled behind a button.
step("Enter closes the box: the country list, its first row chosen", RETURN, expect=["Pays", "France"], within=2,
     wait=1.5, absent="Station test")
step("Down in the countries: the next country", DOWN, expect="Belgique", absent="Station belge")
step("Up: back to the first country", UP, expect="France", absent=["Station test", "Station belge"])
step("Tab to the stations", TAB, expect=["Stations", "Station test"])
step("Enter plays the station", RETURN, expect="Lecture en cours", within=6)
# The station search comes after the lists.
step("Tab to the station search", TAB, expect="Recherche de stations")
step("Tab to its results", TAB, expect="Résultats")
step("Tab to its country", TAB, expect=["Pays de la recherche", "Tous les pays"])
step("Tab to its language", TAB, expect=["Langue", "Toutes les langues"])
step("Tab to its tag", TAB, expect="Genre")
step("Tab to the add-to-favourites button", TAB, expect="Ajouter aux favoris")
step("Space adds the station to the favourites", SPACE, expect="Favori ajouté", within=2)
step("Enter closes the box: the button again, not the favourites", RETURN, expect="Ajouter aux favoris", within=2,
     wait=2, absent=["Favoris", "Station test"])
step("Tab to the title", TAB, expect=["Titre diffusé", "Artiste", "Titre été"], within=2, wait=1.5)
# F3 says the station and its title; the focus stays on the title field, not named again.
step("F3 says the station and its title", F3, expect="Radio : Station test, titre : Artiste", absent="Titre diffusé")
step("Alt+Down lowers the radio", DOWN, ALT, expect="Volume radio 95 %")
step("Escape stops it", ESCAPE, expect="Arrêt")
step("F3 with nothing playing", F3, expect="Radio : aucune station", absent="Titre diffusé")
step("Shift+Tab to the button", TAB, SHIFT, expect="Ajouter aux favoris")
for name in ("Genre", "Langue", "Pays de la recherche", "Résultats", "Recherche de stations"):
    step("Shift+Tab back over the search: " + name, TAB, SHIFT, expect=name)
step("Shift+Tab to the stations", TAB, SHIFT, expect="Station test")
step("Down to the station that answers after 2 s", DOWN, expect="Station lente")
step("Enter connects to it", RETURN, expect="Connexion...", wait=0.4)
# The station would answer 2 s after Enter: what follows comes after that.
step("Escape gives the connection up at once", ESCAPE, expect="Arrêt", hold=3)
for way, key, modifiers in (("Escape", ESCAPE, 0), ("Ctrl+W", ord("w"), CONTROL), ("its close box (Alt+F4)", F4, ALT)):
    step("F2 opens the favourites manager", F2, expect=["Gestion des favoris", "Station test"], within=2)
    step(way + " closes the manager alone: back on the favourites", key, modifiers, expect=["Favoris", "Station test"],
         within=2, wait=2, absent="Bibliothèque musicale")
step("Ctrl+W closes the radio window: back in the library", ord("w"), CONTROL, expect="Bibliothèque musicale",
     within=2)
step("Alt again", ALT_KEY, expect="Fichier")
for title in MENUS:
    step("Right", RIGHT, until=title, wait=0.6)
step("Right to the radio menu again", RIGHT, expect="Streaming Radio")
step("Down to its entry", DOWN, expect="Ouvrir la fenêtre de la Radio")
step("Return opens the radio again, up to date: the countries", RETURN, expect=["Pays", "France"], within=3)
step("its close box (Alt+F4) closes the radio window alone: back in the library", F4, ALT,
     expect="Bibliothèque musicale", within=2)

try:
    alive = play_keys_heard(BINARY, env, home, keys, keep=keep)
finally:
    for server in (icy, directory):
        server.kill()

check(alive, "the player still runs after the last key: no close ended it")
check(os.path.exists(os.path.join(home, "radio-user.json")), "the favourites file was made where the player started")
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca radio"))
