#!/usr/bin/python3
"""What a blind user hears of the station search: Orca reads the real player while a name is
typed into the radio window's search field, the count of the stations found is said, the
results are walked, one is played (its click counted with the player's name) and stopped.
The public directory is a loopback copy of it. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_station_search_test.py PATH_TO_ONDELYS ENGINE_FIXTURES_DIR [--keep LOGDIR]"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from atspi_client import check, finish, private_home  # noqa: E402
from orca_session import (ALT, ALT_KEY, CONTROL, DOWN, ESCAPE, RETURN, RIGHT, TAB,  # noqa: E402
                          KeyScript, play_keys_heard)

BINARY, FIXTURES = sys.argv[1], sys.argv[2]
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None


def serve(args, env=None):
    """A test server that prints "PORT <n>" first."""
    process = subprocess.Popen(["python3"] + args, stdout=subprocess.PIPE, text=True, env=env)
    return process, int(process.stdout.readline().split()[1])


home, env = private_home("ondelys-orca-search-", ("served/download",))
icy, icy_port = serve([os.path.join(HERE, "..", "engine", "icy_server.py"), FIXTURES, "300"])
with open(os.path.join(home, "served/download/radioversion.txt"), "w") as f:
    f.write("1")
with open(os.path.join(home, "served/download/radio.json"), "w") as f:
    json.dump([{"pays": "France", "radios": [{"nom": "Station test", "url": "http://127.0.0.1:%d/stream" % icy_port}]}], f)
directory, directory_port = serve([os.path.join(HERE, "..", "radio", "directory_server.py"),
                                   os.path.join(home, "served"), "300"])
clicks = os.path.join(home, "clicks.txt")
search, search_port = serve([os.path.join(HERE, "..", "radio", "station_search_server.py"), "normal", str(icy_port),
                             "300"], dict(os.environ, CLICK_LOG=clicks))
env["ONDELYS_RADIO_SERVER"] = "127.0.0.1:%d" % directory_port
env["ONDELYS_STATION_SEARCH_SERVER"] = "127.0.0.1:%d" % search_port

keys = KeyScript()
step = keys.step
step("start-up", None, expect="Bibliothèque musicale", within=20)
step("Alt opens the first menu", ALT_KEY, expect="Fichier")
for title in ("édition", "Affichage", "Lecture"):
    step("Right", RIGHT, until=title, wait=0.6)
step("Right to the radio menu", RIGHT, expect="Streaming Radio")
step("Down to its entry", DOWN, expect="Ouvrir la fenêtre de la Radio")
step("Return opens the radio", RETURN, expect="Une nouvelle Mise à jour des radios", within=4)
step("Enter accepts the update", RETURN, expect="Mise à jour terminée.", within=4, wait=3)
step("Enter closes the box: the countries", RETURN, expect=["Pays", "France"], within=2, wait=1.5)
step("Tab to the stations", TAB, expect=["Stations", "Station test"])
step("Tab to the station search", TAB, expect="Recherche de stations")
for letter in "jaz":
    step("type " + letter, ord(letter), wait=0.4)
# Broken stations are left out: five of the six named so.
step("the last letter: the count is said", ord("z"), expect="5 stations", within=3)
step("Tab to the results: the most listened to first", TAB, expect=["Résultats", "Jazz Club, France, MP3 128 kbit/s"])
step("Down to the next", DOWN, expect="Jazz Nuit, Belgium, MP3 192 kbit/s")
step("Enter plays it", RETURN, expect="Lecture en cours", within=6)
step("Escape stops it", ESCAPE, expect="Arrêt")
step("Ctrl+W closes the radio window: back in the library", ord("w"), CONTROL, expect="Bibliothèque musicale",
     within=2)

try:
    alive = play_keys_heard(BINARY, env, home, keys, keep=keep)
finally:
    for server in (icy, directory, search):
        server.kill()

check(alive, "the player still runs after the last key")
with open(clicks) if os.path.exists(clicks) else open(os.devnull) as f:
    counted = f.read().splitlines()
check(len(counted) == 1 and counted[0].startswith("uuid-0003 Ondelys/"),
      "the click was counted once, for that station, with the player's name (%r)" % counted)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca station search"))
