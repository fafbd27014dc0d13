"""What the desktop tests and benchmarks share as AT-SPI clients of the player: checks that
print as they go, waiting while the GLib loop turns, finding a program on the bus, keys."""
import atexit
import os
import shutil
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

failures = []
passed = 0


def check(condition, what):
    global passed
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if condition:
        passed += 1
    else:
        failures.append(what)


def finish(name):
    """Prints the count of checks and gives the exit code."""
    print("%s checks: %d passed, %d failed" % (name, passed, len(failures)))
    return 1 if failures else 0


# The exit code by which ctest counts a test as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def skip(why):
    """Ends the test as skipped, saying why."""
    print("skip  " + why, flush=True)
    sys.exit(SKIPPED)


def pump(seconds):
    """Lets the GLib loop turn for `seconds` (AT-SPI events reach the client through it)."""
    ctx, end = GLib.MainContext.default(), time.time() + seconds
    while time.time() < end:
        ctx.iteration(False)
        time.sleep(0.01)


def wait_for(probe, timeout):
    """The first true value `probe` gives within `timeout` seconds, or None."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under our feet while windows open and close
            found = None
        if found:
            return found
        pump(0.1)
    return None


def app_of(pid):
    """The accessible application of process `pid`, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def walk(acc, depth=0):
    """Every accessible below acc, without walking into big lists' rows."""
    yield acc
    if depth > 12 or acc.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
        return
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            yield from walk(c, depth + 1)


def find(root, role, name=None):
    for a in walk(root):
        if a.getRole() == role and (name is None or a.name == name):
            return a
    return None


def press(keysym, modifiers=0):
    """Presses a key with the modifiers (an X modifier mask) held down."""
    if modifiers:
        pyatspi.Registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if modifiers:
        pyatspi.Registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_UNLOCKMODIFIERS)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)


def private_home(prefix, folders=()):
    """A home of its own for one run of the player: data, capture output and a private runtime
    folder, plus `folders`. Gives the folder and the player's environment."""
    home = tempfile.mkdtemp(prefix=prefix)
    # Removed however the test ends, passed or failed.
    atexit.register(shutil.rmtree, home, True)
    for sub in ("data", "capture") + tuple(folders):
        os.makedirs(os.path.join(home, sub))
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"),
               ONDELYS_AUDIO_OUTPUT="capture:" + os.path.join(home, "capture"))
    return home, env
