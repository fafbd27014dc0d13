#!/usr/bin/python3
"""Accessibility round trip: the median time of 300 AT-SPI calls to the player against the same
calls to a bare Qt window, both on one desktop in the same run. Run inside
scripts/test-env/desktop-session.sh. Usage: a11y_round_trip.py ONDELYS BARE_WINDOW [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from atspi_client import app_of  # noqa: E402

CALLS = 300




def frame_of(process, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        app = app_of(process.pid)
        if app is not None and app.childCount and app.getChildAtIndex(0).getRole() == pyatspi.ROLE_FRAME:
            return app.getChildAtIndex(0)
        time.sleep(0.2)
    sys.exit("no window from pid %d" % process.pid)


def median_call(frame):
    """Median of CALLS extents queries, a call no client cache answers."""
    component = frame.queryComponent()
    times = []
    for _ in range(CALLS):
        start = time.perf_counter()
        component.getExtents(pyatspi.DESKTOP_COORDS)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


player_binary, bare_binary = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
home = tempfile.mkdtemp(prefix="ondelys-bench-")
os.makedirs(os.path.join(home, "run"), mode=0o700)
env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
           XDG_RUNTIME_DIR=os.path.join(home, "run"), ONDELYS_AUDIO_OUTPUT="capture:" + home)
player = subprocess.Popen([player_binary], env=env, cwd=home)
bare = subprocess.Popen([bare_binary], env=env, cwd=home)
try:
    player_frame, bare_frame = frame_of(player), frame_of(bare)
    time.sleep(2)
    ratios, player_times, bare_times = [], [], []
    for _ in range(runs):
        b = median_call(bare_frame)
        p = median_call(player_frame)
        bare_times.append(b)
        player_times.append(p)
        ratios.append(p / b)
    us = lambda values: "%.0f/%.0f/%.0f µs" % (1e6 * min(values), 1e6 * statistics.median(values), 1e6 * max(values))
    print("median of %d calls, min/median/max over %d runs:" % (CALLS, runs))
    print("  bare Qt window: %s" % us(bare_times))
    print("  player        : %s" % us(player_times))
    print("  ratio         : %.2f/%.2f/%.2f" % (min(ratios), statistics.median(ratios), max(ratios)))
finally:
    player.kill()
    bare.kill()
