#!/usr/bin/python3
"""The player's two lists heard through Orca, beside a bare Qt table view holding the same rows
in the same run: the time from each Down to its row is printed for the three (median and
worst), Right and Left read a cell with its column's heading, and after a reload the row Orca
reads is the row Enter plays. Run inside scripts/test-env/desktop-session.sh.
Usage: orca_lists_test.py PATH_TO_ONDELYS PATH_TO_BARE_TABLE [--keep LOGDIR] [--rounds N]"""
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import app_of, check, finish, private_home, wait_for  # noqa: E402
from orca_session import (ALT_KEY, CONTROL, DOWN, END, ESCAPE, HOME, LEFT, RETURN, RIGHT, SHIFT, TAB,  # noqa: E402
                          KeyScript, Orca, offer_files)

BINARY, BARE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
ROUNDS = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 1
TRACKS = 30
DOWNS = 25
LIST, QUEUE = "Bibliothèque musicale", "Playlist Automix"

home, env = private_home("ondelys-orca-lists-", ("music",))
music = os.path.join(home, "music")
# Artist n sings title TRACKS + 1 - n, so that a sort by title turns the list upside down.
tone = os.path.join(home, "tone.mp3")
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                "-ac", "2", tone], check=True)
tagging = [subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", tone, "-c", "copy",
                             "-metadata", "artist=Artiste %02d" % n, "-metadata", "title=Titre %02d" % (TRACKS + 1 - n),
                             "-metadata", "album=Album %02d" % n, os.path.join(music, "%02d.mp3" % n)])
           for n in range(1, TRACKS + 1)]
check(all(p.wait() == 0 for p in tagging), "the tracks are made")


def title_of(n):
    """The title of the n-th row by artist."""
    return "Titre %02d" % (TRACKS + 1 - n)


def downs(keys, first, list_name):
    """DOWNS steps down a list sorted by artist from row `first`; gives their indices in the script."""
    start = len(keys.steps)
    for n in range(first + 1, first + 1 + DOWNS):
        keys.step("%s: Down to row %d" % (list_name, n), DOWN, expect=title_of(n))
    return range(start, start + DOWNS)


def figures(keys, indices):
    times = [keys.answers[i] * 1000 for i in indices if i < len(keys.answers) and keys.answers[i] is not None]
    return (statistics.median(times), max(times), len(times)) if times else (None, None, 0)


def show(label, figure):
    median, worst, heard = figure
    if median is None:
        print("time   %-28s nothing heard" % label, flush=True)
    else:
        print("time   %-28s median %4.0f ms  worst %4.0f ms  (%d of %d Downs)" % (label, median, worst, heard, DOWNS),
              flush=True)


def run_keys(orca, command, keys, before_rest=None):
    """Starts `command`, plays the script's first step (its start), then `before_rest`, then the
    rest; the program is ended at the end. True when it was on the bus."""
    program = subprocess.Popen(command, env=env, cwd=home)
    keys.started()
    try:
        on_bus = wait_for(lambda: app_of(program.pid), 30) is not None
        keys.play(orca, 1)
        extra = before_rest() if before_rest else None
        keys.play(orca)
        if extra is not None:
            extra.kill()
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return on_bus


def player_script():
    keys = KeyScript()
    step = keys.step
    step("start-up", None, expect=LIST, within=20)
    step("paste the folder", ord("v"), CONTROL, expect=title_of(1), within=8, wait=8)
    library = downs(keys, 1, "library")
    # Right and Left walk the row's cells, each read with its column's heading.
    step("Right reads the title with its heading", RIGHT, expect=["Titre", title_of(1 + DOWNS)])
    step("Right reads the album with its heading", RIGHT, expect=["Album", "Album %02d" % (1 + DOWNS)])
    step("Left reads the title again", LEFT, expect=["Titre", title_of(1 + DOWNS)])
    step("Left back on the artist", LEFT, expect=["Artiste", "Artiste %02d" % (1 + DOWNS)])
    step("Home", HOME, expect=title_of(1))
    step("Shift+End selects every row", END, SHIFT, expect=title_of(TRACKS))
    step("Ctrl+J queues them", ord("j"), CONTROL, expect="%d morceaux ajoutés à l'Auto-Mix" % TRACKS)
    step("Tab to the automix list", TAB, expect=[QUEUE, title_of(1)], within=2)
    queue = downs(keys, 1, "automix")
    # A reload while the focus is elsewhere: Tab back into the library reads its first row,
    # which is the row Enter plays.
    step("paste again from the automix list", ord("v"), CONTROL, until="importé", wait=3)
    step("Shift+Tab back into the library", TAB, SHIFT, expect=[LIST, title_of(1)], within=2)
    step("Enter plays the row heard", RETURN, expect="Artiste 01 – " + title_of(1), within=1.5)
    step("Escape stops it", ESCAPE, expect="Arrêt")
    # A sort from the menus: the row read after it is the row Enter plays.
    step("Alt opens the menus", ALT_KEY, expect="Fichier")
    step("Right", RIGHT, expect="édition")
    step("Right to Affichage", RIGHT, expect="Affichage")
    step("Down to the sort by artist", DOWN, expect="Trier par artiste")
    step("Down to the sort by title", DOWN, expect="Trier par Titre")
    step("Enter sorts by title", RETURN, expect=[LIST, "Titre 01"], within=2)
    step("Home on the first row says it again", HOME, expect="Titre 01")
    step("Enter plays the row heard", RETURN, expect="Artiste %02d – Titre 01" % TRACKS, within=1.5)
    step("Escape stops it", ESCAPE, expect="Arrêt")
    # The menus opened and left: the first Down after them is heard.
    step("Alt opens the menus again", ALT_KEY, expect="Fichier")
    step("Escape leaves them", ESCAPE, expect=LIST, within=2)
    step("the first Down after them is heard", DOWN, expect="Titre 02")
    return keys, library, queue


def bare_script(rows_file):
    keys = KeyScript()
    step = keys.step
    step("start-up", None, expect="Table nue", within=20)
    return keys, downs(keys, 1, "bare table")


orca = Orca(home)
results = {"library": [], "automix": [], "bare table": []}
try:
    check(orca.ready, "Orca starts and listens")
    rows_file = os.path.join(home, "rows.tsv")
    for round_ in range(ROUNDS):
        # Alternating order: the bare table first in every other round, once the rows exist.
        order = ["player", "bare"] if round_ % 2 == 0 else ["bare", "player"]
        for side in order:
            if side == "player":
                # Each round imports into a library of its own.
                library = os.path.join(home, "data", "Ondelys", "bibliotheque.db")
                for f in (library, library + "-wal", library + "-shm"):
                    if os.path.exists(f):
                        os.remove(f)
                keys, library, queue = player_script()
                on_bus = run_keys(orca, [BINARY], keys, lambda: offer_files([music]))
                check(on_bus, "the player is on the accessibility bus")
                keys.verify(orca.utterances())
                results["library"].append(figures(keys, library))
                results["automix"].append(figures(keys, queue))
                with sqlite3.connect("file:%s?mode=ro" % os.path.join(home, "data", "Ondelys", "bibliotheque.db"),
                                     uri=True) as db:
                    # The length is stored in seconds; the list shows it as "mm:ss".
                    rows = db.execute("SELECT artist, title, album, CASE WHEN duration IS NULL THEN '' ELSE "
                                      "printf('%02d:%02d', duration / 60, duration % 60) END "
                                      "FROM tracks ORDER BY artist").fetchall()
                with open(rows_file, "w", encoding="utf-8") as f:
                    f.write("Artiste\tTitre\tAlbum\tDurée\n")
                    f.writelines("\t".join(r) + "\n" for r in rows)
            elif os.path.exists(rows_file):
                keys, downs_ = bare_script(rows_file)
                check(run_keys(orca, [BARE, rows_file, "Table nue"], keys), "the bare table is on the bus")
                keys.verify(orca.utterances())
                results["bare table"].append(figures(keys, downs_))
finally:
    orca.stop()
for label, figs in results.items():
    for figure in figs:
        show(label, figure)
for label in ("library", "automix"):
    pairs = [(a, b) for a, b in zip(results[label], results["bare table"]) if a[0] is not None and b[0] is not None]
    for a, b in pairs:
        print("ratio  %-28s median %.2f  worst %.2f (against the bare table)" % (label, a[0] / b[0], a[1] / b[1]),
              flush=True)
if keep:
    shutil.copy(orca.log, keep)
shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("orca lists"))
