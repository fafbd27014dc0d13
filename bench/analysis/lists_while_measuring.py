#!/usr/bin/python3
"""A list row heard while the library is measured: in one Orca, the player is started on a library
of a few thousand three-minute tracks and Down pressed DOWNS times in its list, once with every
track still to measure (the two measuring workers busy on every core throughout), once with every
track measured (the workers idle), and once with every track measured and the cores kept as busy
by spinners at the workers' priority; the order turns each round, after a first start not
counted. Each time is from the key to Orca's log line holding the row's title; each side's
median and worst are printed with the ratios, the busy share of the cores the run may use, the
machine's load, and how many tracks the workers measured meanwhile. The tracks and the two
libraries are made once and kept in the cache.
Run inside scripts/test-env/desktop-session.sh, under taskset -c 0,1 for the figures.
Usage: lists_while_measuring.py PATH_TO_ONDELYS [--rounds N] [--fillers N] [--cache DIR] [--keep LOGDIR]"""
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from atspi_client import app_of, check, finish, private_home, wait_for  # noqa: E402
from orca_session import CONTROL, DOWN, KeyScript, Orca, offer_files  # noqa: E402


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


BINARY = os.path.abspath(sys.argv[1])
ROUNDS = int(option("--rounds", "3"))
FILLERS = int(option("--fillers", "3000"))
CACHE = os.path.abspath(option("--cache", os.path.join(os.path.dirname(BINARY), "bench-cache", "lists-measuring")))
keep = option("--keep", None)
WALKED = 40    # tracks with tags of their own, the rows walked
DOWNS = 25
LENGTH = 180   # seconds a track
LIST = "Bibliothèque musicale"
# The measures kept in a library: every file holds the same audio, so one measure stands for all.
MEASURE_COLUMNS = "loudness,loudness_range,true_peak,sound_start,sound_end,cold_start,fades_out"


def title_of(n):
    return "Titre %03d" % n


def ffmpeg(*args):
    return subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-y"] + list(args))


def make_music():
    """WALKED tagged tracks, then FILLERS links to one more (artist "Remplissage", after them by
    artist): a folder of distinct paths that costs one file of disk."""
    music = os.path.join(CACHE, "music")
    made = os.path.join(CACHE, "music.made")
    wanted = "%d %d %d\n" % (WALKED, FILLERS, LENGTH)
    if os.path.exists(made) and open(made).read() == wanted:
        return music
    shutil.rmtree(CACHE, ignore_errors=True)
    os.makedirs(music)
    tone = os.path.join(CACHE, "tone.mp3")
    check(ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % LENGTH, "-ac", "2", "-b:a", "128k",
                 tone).wait() == 0, "the tone is made")
    filler = os.path.join(CACHE, "filler.mp3")
    tagging = [ffmpeg("-i", tone, "-c", "copy", "-metadata", "artist=Artiste %03d" % n, "-metadata",
                      "title=" + title_of(n), "-metadata", "album=Album %03d" % n,
                      os.path.join(music, "%03d.mp3" % n)) for n in range(1, WALKED + 1)]
    tagging.append(ffmpeg("-i", tone, "-c", "copy", "-metadata", "artist=Remplissage", "-metadata",
                          "title=Remplissage", filler))
    check(all(p.wait() == 0 for p in tagging), "the tracks are made")
    for n in range(FILLERS):
        os.link(filler, os.path.join(music, "r%05d.mp3" % n))
    with open(made, "w") as f:
        f.write(wanted)
    return music


def counts(db_path):
    """Tracks, and tracks measured with a sound, in a library."""
    with sqlite3.connect("file:%s?mode=ro" % db_path, uri=True) as db:
        tracks = db.execute("SELECT count(*) FROM tracks").fetchone()[0]
        measured = db.execute("SELECT count(*) FROM tracks t JOIN track_measures m ON m.path=t.path "
                              "AND m.stamp IS t.modified").fetchone()[0]
        sounded = db.execute("SELECT count(*) FROM track_measures WHERE loudness IS NOT NULL").fetchone()[0]
    return tracks, measured, sounded


def clear(db_path):
    for f in (db_path, db_path + "-wal", db_path + "-shm"):
        if os.path.exists(f):
            os.remove(f)


def start(env, home, keys, orca, before_rest=None):
    """The player started and `keys` played; gives the player, still running. Its output goes to
    player.log beside Orca's log (Qt's accessibility warns at every row of a table this long)."""
    with open(os.path.join(home, "player.log"), "ab") as log:
        program = subprocess.Popen([BINARY], env=env, cwd=home, stdout=log, stderr=subprocess.STDOUT)
    keys.started()
    check(wait_for(lambda: app_of(program.pid), 30) is not None, "the player is on the accessibility bus")
    keys.play(orca, 1)
    extra = before_rest() if before_rest else None
    keys.play(orca)
    if extra is not None:
        extra.kill()
    return program


def end(program):
    if program.poll() is None:
        program.kill()
        program.wait()


def make_libraries(music, env, home, db_path, orca):
    """The folder imported once by the player; kept twice: with no measure, and with every track
    measured (the one measure the workers made first, copied to every path)."""
    unmeasured, measured = os.path.join(CACHE, "unmeasured.db"), os.path.join(CACHE, "measured.db")
    if os.path.exists(unmeasured) and os.path.exists(measured):
        return unmeasured, measured
    clear(db_path)
    keys = KeyScript()
    keys.step("start-up", None, expect=LIST, within=20)
    keys.step("paste the folder", ord("v"), CONTROL, until="importé", wait=60)
    program = start(env, home, keys, orca, lambda: offer_files([music]))
    try:
        def done():
            tracks, _, sounded = counts(db_path)
            return tracks == WALKED + FILLERS and sounded > 0
        imported = wait_for(done, 600) is not None
        check(imported, "the folder is imported and a track measured")
    finally:
        end(program)
    if not imported:
        return None  # nothing kept: the next run imports again
    with sqlite3.connect(db_path) as db:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    for target in (unmeasured, measured):
        shutil.copy(db_path, target + ".part")
        db = sqlite3.connect(target + ".part")
        one = db.execute("SELECT %s FROM track_measures WHERE loudness IS NOT NULL LIMIT 1" % MEASURE_COLUMNS).fetchone()
        db.execute("DELETE FROM track_measures")
        if target == measured:
            db.execute("INSERT INTO track_measures (path,stamp,%s) SELECT path,modified,?,?,?,?,?,?,? FROM tracks"
                       % MEASURE_COLUMNS, one)
        db.commit()
        db.close()
        os.replace(target + ".part", target)
    return unmeasured, measured


def cpu_times():
    """(busy, total) jiffies over the cores this process may run on."""
    cores = {"cpu%d" % c for c in os.sched_getaffinity(0)}
    busy = total = 0
    with open("/proc/stat") as f:
        for line in f:
            fields = line.split()
            if fields[0] in cores:
                values = [int(v) for v in fields[1:9]]
                total += sum(values)
                busy += sum(values) - values[3] - values[4]  # idle, iowait
    return busy, total


# The sides of a round. "busy, no measuring" keeps the cores as busy as the workers do (a spinner
# per core at SCHED_IDLE, the workers' priority) with nothing to measure: an idle core answers a
# wake-up later than a busy one (on this VM, a halted virtual CPU), which the bare comparison with
# "no measuring" would count in the measuring's favour.
SIDES = ("measuring", "no measuring", "busy, no measuring")


def spinners():
    return [subprocess.Popen(["taskset", "-c", str(core), "chrt", "--idle", "0", "sh", "-c", "while :; do :; done"])
            for core in sorted(os.sched_getaffinity(0))]


def side(kind, template, env, home, db_path, orca, label=None):
    """One start of the player and its Downs; gives the times (ms), the cores' busy share, the load
    at the end and the tracks the workers measured meanwhile."""
    clear(db_path)
    shutil.copy(template, db_path)
    before = counts(db_path)[1]
    keys = KeyScript()
    keys.step("start-up", None, expect=LIST, within=20)
    first = len(keys.steps)
    for n in range(2, 2 + DOWNS):
        keys.step("%s: Down to row %d" % (label or kind, n), DOWN, expect=title_of(n))
    spinning = spinners() if kind == SIDES[2] else []
    try:
        busy0, total0 = cpu_times()
        program = start(env, home, keys, orca)
        busy1, total1 = cpu_times()
        load = os.getloadavg()[0]
        end(program)
    finally:
        for p in spinning:
            p.kill()
            p.wait()
    keys.verify(orca.utterances())
    tracks, after, _ = counts(db_path)
    times = [keys.answers[i] * 1000 for i in range(first, first + DOWNS)
             if i < len(keys.answers) and keys.answers[i] is not None]
    return times, (busy1 - busy0) / max(1, total1 - total0), load, after - before, tracks


def main():
    music = make_music()
    home, env = private_home("ondelys-lists-measuring-")
    db_path = os.path.join(home, "data", "Ondelys", "bibliotheque.db")
    os.makedirs(os.path.dirname(db_path), exist_ok=True)
    orca = Orca(home)
    results = {kind: [] for kind in SIDES}
    try:
        check(orca.ready, "Orca starts and listens")
        libraries = make_libraries(music, env, home, db_path, orca)
        if libraries is None:
            return finish("lists while measuring")
        unmeasured, measured = libraries
        # Not counted: the first start after Orca's was the slowest side's worst, whichever it was.
        side(SIDES[1], measured, env, home, db_path, orca, "warm-up")
        for round_ in range(ROUNDS):
            # The order turns each round.
            for kind in SIDES[round_ % 3:] + SIDES[:round_ % 3]:
                figure = side(kind, unmeasured if kind == SIDES[0] else measured, env, home, db_path, orca)
                results[kind].append(figure)
                times, busy, load, newly, tracks = figure
                if kind == SIDES[0]:
                    # Busy throughout: some of the library still unmeasured when the last key was heard.
                    check(0 < newly < tracks, "the workers measured %d of %d tracks meanwhile" % (newly, tracks))
                else:
                    check(newly == 0, "nothing was left to measure")
    finally:
        orca.stop()
        if keep:
            shutil.copy(orca.log, keep)
            if os.path.exists(os.path.join(home, "player.log")):
                shutil.copy(os.path.join(home, "player.log"), keep)
    for round_ in range(ROUNDS):
        row = {}
        for kind in SIDES:
            times, busy, load, newly, tracks = results[kind][round_]
            if not times:
                print("time   round %d %-19s nothing heard" % (round_ + 1, kind), flush=True)
                continue
            row[kind] = (statistics.median(times), max(times))
            print("time   round %d %-19s median %4.0f ms  worst %4.0f ms  (%d of %d Downs)  cores busy %3.0f %%  "
                  "load %.1f  measured meanwhile %d of %d" % (round_ + 1, kind, row[kind][0], row[kind][1],
                                                             len(times), DOWNS, busy * 100, load, newly, tracks),
                  flush=True)
        for other in SIDES[1:]:
            if SIDES[0] in row and other in row:
                print("ratio  round %d  median %.2f  worst %.2f (measuring over %s)"
                      % (round_ + 1, row[SIDES[0]][0] / row[other][0], row[SIDES[0]][1] / row[other][1], other),
                      flush=True)
    pooled = {kind: [t for figure in results[kind] for t in figure[0]] for kind in SIDES}
    for kind in SIDES:
        if pooled[kind]:
            times = sorted(pooled[kind])
            print("all    %-19s median %4.0f ms  95th percentile %4.0f ms  worst %4.0f ms  (%d Downs)"
                  % (kind, statistics.median(times), times[int(len(times) * 0.95)], times[-1], len(times)),
                  flush=True)
    on = pooled[SIDES[0]]
    for other in SIDES[1:]:
        if on and pooled[other]:
            print("ratio  all  median %.2f  worst %.2f (measuring over %s)"
                  % (statistics.median(on) / statistics.median(pooled[other]), max(on) / max(pooled[other]), other),
                  flush=True)
    shutil.rmtree(home, ignore_errors=True)
    return finish("lists while measuring")


sys.exit(main())
