"""Orca as a test peer: started headless with every utterance in its debug log, read while it
runs, and a script of keys, each pressed once Orca has said what the key before must make it
say (or its time is up), each with what Orca must say after it within its time."""
import codecs
import ctypes
import os
import pty
import re
import shutil
import signal
import subprocess
import threading
import time
import tty

from atspi_client import app_of, check, press, pump, skip, wait_for

SHIFT, CONTROL, ALT = 1, 4, 8
TAB, DOWN, UP, RIGHT, HOME, END, RETURN, ESCAPE, DELETE, ALT_KEY = (0xff09, 0xff54, 0xff52, 0xff53, 0xff50, 0xff57,
                                                                    0xff0d, 0xff1b, 0xffff, 0xffe9)
LEFT, PAGE_DOWN, F10 = 0xff51, 0xff56, 0xffc7
SPACE, F2, F4 = 0x20, 0xffbf, 0xffc1
F3, F5, F6, F7, F11 = 0xffc0, 0xffc2, 0xffc3, 0xffc4, 0xffc8

# An utterance may run over several lines; line breaks are heard as blanks.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", re.M | re.S)
SPOKEN_START = " - SPEECH OUTPUT: '"
# Orca goes on working on a key after its answer (the rest of a burst of utterances, then other
# cells' events and its braille line, half a second on a tree view): the next key waits until
# its log has been still this long, and at most SETTLE after the answer.
QUIET = 0.15
SETTLE = 1.0
READ_EVERY = 0.02
# The longest a late answer is waited for after its time.
CATCH_UP = 2.0


# Ways to run a program in a process space of its own: root's, then a user namespace that maps
# the user to itself (mapped to root instead, the user would no longer be let in by the D-Bus
# buses, which check the caller's user id).
OWN_PROCESS_SPACES = (
    ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
    ["unshare", "--user", "--map-current-user", "--pid", "--fork", "--mount-proc", "--kill-child"],
)


def own_processes():
    """A command prefix that runs a program in a process space of its own, and None with the
    reason where the system allows none. Orca's --replace ends every Orca of the user that it
    sees, and without it Orca will not start beside another: in its own process space it sees
    none but itself, so the user's own screen reader, or the Orca of a test run elsewhere on the
    machine, is neither ended nor disturbed."""
    refusals = []
    for prefix in OWN_PROCESS_SPACES:
        try:
            # The first process of a process space of its own is number 1 there.
            probe = subprocess.run(prefix + ["sh", "-c", "echo $$"], capture_output=True, text=True, timeout=30)
        except (FileNotFoundError, subprocess.TimeoutExpired) as e:
            refusals.append("%s: %s" % (" ".join(prefix), e))
            continue
        if probe.returncode == 0 and probe.stdout.strip() == "1":
            return prefix, None
        refusals.append("%s: %s" % (" ".join(prefix), (probe.stderr.strip() or probe.stdout.strip())[:200]))
    return None, "no process space of its own can be made here (" + "; ".join(refusals) + ")"


def seconds_of_day(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s)


class Orca:
    """Orca headless, speech off, every utterance in its debug file with its time of day.
    Orca writes that file through a buffer of its own, a few kilobytes at a time, so a plain file
    holds an answer only after later ones, or once Orca has ended. Written to a terminal, the
    buffer goes out at each line: the debug file is a pseudo-terminal, read as Orca writes, and
    what comes out of it is copied to `log`."""

    def __init__(self, folder, users_own=False):
        """A test's Orca, started with --replace in a process space of its own; or, `users_own`,
        one that stands for the user's own: without --replace, in a process space of its own too,
        where it neither sees nor is seen by another Orca's start-up check (a real user's Orca, or
        another test run's, would keep it from starting), while an Orca started with --replace in
        the user's process space would see it and end it."""
        self.log = os.path.join(folder, "orca-debug.out")
        prefs = os.path.join(folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        self._master, self._slave = pty.openpty()
        tty.setraw(self._slave)  # the lines come out as written, without carriage returns
        self._chunks, self._taken, self._unparsed, self._said = [], 0, "", []
        self._last_write = time.time()
        self._lock = threading.Lock()
        self._copy = open(self.log, "wb", buffering=0)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        prefix, why = own_processes()
        if prefix is None:
            self._close()
            skip("Orca would end the user's own Orca: " + why)
        command = prefix + (["orca"] if users_own else ["orca", "--replace"])
        self.process = subprocess.Popen(command + ["-d", "speech", "-u", prefs,
                                                   "--debug-file=" + os.ttyname(self._slave)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while "EVENT MANAGER: Activated" not in self.text() and time.time() < deadline and self.process.poll() is None:
            time.sleep(0.05)
        self.ready = "EVENT MANAGER: Activated" in self.text()

    def _read(self):
        decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        while True:
            try:
                data = os.read(self._master, 1 << 16)
            except OSError:  # EIO: the terminal's last writer has closed it
                break
            if not data:
                break
            self._copy.write(data)
            text = decoder.decode(data)
            with self._lock:
                self._chunks.append(text)
                self._last_write = time.time()
            # Read at every line, this thread would wake up and take the CPU from Orca hundreds
            # of times a key; the terminal holds what comes meanwhile.
            time.sleep(READ_EVERY)

    def still_for(self):
        """Seconds since Orca last wrote to its log."""
        with self._lock:
            return time.time() - self._last_write

    def text(self):
        """The whole debug log so far."""
        with self._lock:
            return "".join(self._chunks)

    def utterances(self):
        """(seconds since midnight, text) of every SPEECH OUTPUT line so far."""
        with self._lock:
            new = "".join(self._chunks[self._taken:])
            self._taken = len(self._chunks)
        text = self._unparsed + new
        complete = text[:text.rfind("\n") + 1]
        end = 0
        for m in SPOKEN.finditer(complete):
            h, mi, s, said = m.groups()
            self._said.append((seconds_of_day(h, mi, s), " ".join(said.split())))
            end = m.end()
        # What is kept for later: the utterance begun whose end has not come yet, if any.
        begun = complete.find(SPOKEN_START, end)
        self._unparsed = text[complete.rfind("\n", 0, begun) + 1 if begun >= 0 else len(complete):]
        return list(self._said)

    def orca_pid(self):
        """Orca's own process: the one its process space was made for."""
        try:
            with open("/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)) as f:
                children = f.read().split()
        except OSError:
            children = []
        return int(children[0]) if children else self.process.pid

    def stop(self):
        if self.process.poll() is None:
            # Orca itself is asked to end, so that it writes the rest of its log first.
            try:
                os.kill(self.orca_pid(), signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._close()

    def _close(self):
        if self._slave is not None:
            os.close(self._slave)
            self._slave = None
            self._reader.join(10)
            os.close(self._master)
            self._copy.close()


def now_of_day():
    """Seconds since midnight, as Orca stamps its log."""
    t = time.time()
    lt = time.localtime(t)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + (t % 1)


def heard_between(said, start, end):
    return " ".join(text for t, text in said if start <= t <= end)


def press_and_hear(orca, keysym=None, modifiers=0, expected=(), deadline=1.0, hold=0.0, start=None):
    """Presses a key (None: none, only listens) and listens until Orca has said every text of
    `expected` after it and has finished with the key, or `deadline` seconds have passed with
    some of it unsaid, and in any case for `hold` seconds.
    Gives when the key was pressed (seconds since midnight; `start`, if given, is taken for it),
    what Orca said since then, and how long after the key the last expected text was said (None
    when some of it never was)."""
    if start is None:
        start = now_of_day()
    if keysym is not None:
        press(keysym, modifiers)
    answered = None
    while True:
        now = now_of_day()
        said = [(t, text) for t, text in orca.utterances() if t >= start]
        if answered is None:
            answered = 0.0 if not expected else next(
                (said[n - 1][0] - start for n in range(1, len(said) + 1)
                 if all(e in " ".join(text for _, text in said[:n]) for e in expected)), None)
        if answered is not None:
            settled = not expected or orca.still_for() >= QUIET or now - start - answered >= SETTLE
            if now - start >= hold and settled:
                break
        elif now - start >= max(deadline, hold):
            break
        pump(0.01)
    return start, " ".join(text for _, text in said), answered


class KeyScript:
    """Keys, each with what Orca must say after it, within `within` seconds and before the next
    key, and what it must not say at all before the next key (`absent`: what another control
    would say). The first step stands for the start of the program (no key).
    The next key comes once the expected texts have been heard and Orca has finished with the
    key, at the latest after `wait` seconds (`within` unless given) if they are not heard. A step that checks nothing may name the texts that tell it
    is done (`until`: what Orca says once a box has opened or closed, or the key it echoes), which
    are waited for as long as `wait` but not checked. Silence cannot be heard coming: a step with
    `absent` texts listens for all of `wait` (1.2 s unless given), and `hold` keeps any step at
    least that long. An answer that does not come in its time is a miss, and is then waited for
    as long again (CATCH_UP at most) before the next key, so that a slow Orca catches up instead of answering each
    later key late too; what comes in that time is not heard as the step's answer."""

    def __init__(self):
        self.steps = []
        self.marks = []
        self.answers = []
        self.ends = []  # when each step's own time ended: what comes later is not its answer

    def step(self, label, keysym, modifiers=0, expect=(), within=1.0, wait=None, before=None, absent=(), until=(),
             hold=0.0):
        expect = list(expect) if isinstance(expect, (list, tuple)) else [expect]
        absent = list(absent) if isinstance(absent, (list, tuple)) else [absent]
        until = list(until) if isinstance(until, (list, tuple)) else [until]
        if wait is None:
            wait = 1.2 if absent else within if expect else 0.0
        if absent:
            hold = max(hold, wait)
        self.steps.append((label, keysym, modifiers, expect, within, wait, before, absent, until, hold))

    def started(self):
        """The program has just been started: the first step's time begins."""
        self.marks.append(now_of_day())

    def play(self, orca, steps=None):
        """The next `steps` steps (all that are left unless given), in turn."""
        todo = self.steps[len(self.answers):]
        for label, keysym, modifiers, expect, within, wait, before, absent, until, hold in todo[:steps]:
            first = not self.answers
            if before and not first:
                before()
            deadline = min(within, wait) if expect else wait
            start, heard, answered = press_and_hear(orca, keysym, modifiers, expect or until, deadline, hold,
                                                    self.marks[0] if first else None)
            self.ends.append(now_of_day())
            waited = deadline
            if answered is None and deadline > 0:
                waited += min(deadline, CATCH_UP)
                _, heard, answered = press_and_hear(orca, None, 0, expect or until, waited, start=start)
            if not first:
                self.marks.append(start)
            self.answers.append(answered)
            if until and not expect and answered is None:
                print("note  %s: %r not heard within %.1f s, going on (heard %r)" % (label, until, waited, heard[:300]),
                      flush=True)

    def verify(self, said):
        for i, (label, keysym, modifiers, expect, within, wait, before, absent, until, hold) in enumerate(self.steps):
            start = self.marks[i] if i < len(self.marks) else None
            if start is None:
                check(False, "%s: never reached" % label)
                continue
            following = self.ends[i] if i < len(self.ends) else start + max(within, wait)
            heard = heard_between(said, start, min(start + within, following))
            answered = self.answers[i] if i < len(self.answers) else None
            came = "" if answered is None or not expect else "; all of it after %.2f s" % answered
            for e in expect:
                check(e in heard, "%s: Orca says %r within %.1f s (heard %r%s)"
                      % (label, e, min(within, wait), heard[:300], came))
            until_next = heard_between(said, start, following)
            for a in absent:
                check(a not in until_next, "%s: Orca does not say %r (heard %r)" % (label, a, until_next[:300]))


class _Selections:
    """Who holds the clipboard, asked of the X server without taking the selection's contents
    (xclip would count that as one of its answers)."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XGetSelectionOwner.restype = ctypes.c_ulong
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        self.clipboard = self.x.XInternAtom(self.display, b"CLIPBOARD", 0) if self.display else 0

    def clipboard_owned(self):
        return not self.display or self.x.XGetSelectionOwner(self.display, self.clipboard) != 0

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)


def offer_files(paths):
    """Puts files on the clipboard the way a file manager copies them; gives xclip's process,
    which holds the clipboard until it is killed, once it holds it (within 5 s)."""
    selections = _Selections()
    try:
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-loops", "50"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clip.stdin.write("".join("file://" + p + "\r\n" for p in paths).encode())
        clip.stdin.close()
        wait_for(selections.clipboard_owned, 5)
    finally:
        selections.close()
    return clip


def play_keys_heard(binary, env, home, keys, clipboard=(), keep=None, players=None):
    """Orca, then the player in `home`: `clipboard` files offered for a paste once its start has
    been heard, the script of keys played, both stopped, and what Orca said checked step by step.
    `players` (a list) gets the player's process; a step that starts another one adds it there,
    and every one still running at the end is ended. True when the last player still ran after
    the last key."""
    players = [] if players is None else players
    orca = Orca(home)
    clip = None
    alive = False
    try:
        check(orca.ready, "Orca starts and listens")
        players.append(subprocess.Popen([binary], env=env, cwd=home))
        keys.started()
        check(wait_for(lambda: app_of(players[0].pid), 30) is not None, "the player is on the accessibility bus")
        keys.play(orca, 1)
        if clipboard:
            clip = offer_files(clipboard)
        keys.play(orca)
        alive = players[-1].poll() is None
    finally:
        if clip is not None:
            clip.kill()
        orca.stop()
        for player in players:
            if player.poll() is None:
                player.kill()
    keys.verify(orca.utterances())
    if keep:
        shutil.copy(orca.log, keep)
    return alive
