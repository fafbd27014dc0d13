"""Orca as a test peer: started headless with every utterance in its debug log, and a
script of keys, each with what Orca must say after it within its time."""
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

from atspi_client import app_of, check, press, pump, wait_for

SHIFT, CONTROL, ALT = 1, 4, 8
TAB, DOWN, UP, RIGHT, HOME, END, RETURN, ESCAPE, DELETE, ALT_KEY = (0xff09, 0xff54, 0xff52, 0xff53, 0xff50, 0xff57,
                                                                    0xff0d, 0xff1b, 0xffff, 0xffe9)
LEFT, PAGE_DOWN, F10 = 0xff51, 0xff56, 0xffc7
SPACE, F2, F4 = 0x20, 0xffbf, 0xffc1
F3, F5, F6, F7, F11 = 0xffc0, 0xffc2, 0xffc3, 0xffc4, 0xffc8

# An utterance may run over several lines; line breaks are heard as blanks.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", re.M | re.S)
SPOKEN_START = " - SPEECH OUTPUT: '"


def own_processes():
    """A command prefix that runs a program in processes of its own, where the system allows it.
    Orca's --replace kills every Orca of the user on the machine, and without it Orca will not
    start beside another: in its own process space it neither kills nor sees the Orca of a test
    run elsewhere on the machine at the same time."""
    prefix = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    try:
        if subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return prefix
    except FileNotFoundError:
        pass
    return []


def seconds_of_day(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s)


class Orca:
    """Orca headless, speech off, every utterance in its debug file with its time of day.
    Orca writes that file through a buffer of its own, a few kilobytes at a time, so a plain file
    holds an answer only after later ones, or once Orca has ended. Written to a terminal, the
    buffer goes out at each line: the debug file is a pseudo-terminal, read as Orca writes, and
    what comes out of it is copied to `log`."""

    def __init__(self, folder):
        self.log = os.path.join(folder, "orca-debug.out")
        prefs = os.path.join(folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        self._master, self._slave = pty.openpty()
        tty.setraw(self._slave)  # the lines come out as written, without carriage returns
        self._chunks, self._taken, self._unparsed, self._said = [], 0, "", []
        self._lock = threading.Lock()
        self._copy = open(self.log, "wb", buffering=0)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        prefix = own_processes()
        self.isolated = bool(prefix)
        self.process = subprocess.Popen(prefix + ["orca", "--replace", "-d", "speech", "-u", prefs,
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
        """Orca's own process: ours, or the one its process space was made for."""
        if not self.isolated:
            return self.process.pid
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


class KeyScript:
    """Keys, each with what Orca must say after it, within `within` seconds and before the
    next key, and what it must not say at all before the next key (`absent`: what another control
    would say). The first step stands for the start of the program (no key)."""

    def __init__(self):
        self.steps = []
        self.marks = []

    def step(self, label, keysym, modifiers=0, expect=(), within=1.0, wait=1.2, before=None, absent=()):
        self.steps.append((label, keysym, modifiers, expect if isinstance(expect, (list, tuple)) else [expect],
                           within, wait, before, absent if isinstance(absent, (list, tuple)) else [absent]))

    def started(self):
        self.marks.append(now_of_day())

    def play(self):
        """Every step but the first, in turn."""
        for label, keysym, modifiers, expect, within, wait, before, absent in self.steps[1:]:
            if before:
                before()
            self.marks.append(now_of_day())
            if keysym is not None:
                press(keysym, modifiers)
            pump(wait)

    def verify(self, said):
        for i, (label, keysym, modifiers, expect, within, wait, before, absent) in enumerate(self.steps):
            start = self.marks[i] if i < len(self.marks) else None
            if start is None:
                check(False, "%s: never reached" % label)
                continue
            following = self.marks[i + 1] if i + 1 < len(self.marks) else start + max(within, wait)
            end = min(start + within, following)
            heard = " ".join(text for t, text in said if start <= t <= end)
            for e in expect:
                check(e in heard, "%s: Orca says %r (heard %r)" % (label, e, heard[:300]))
            until_next = " ".join(text for t, text in said if start <= t <= following)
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
        self.clipboard = self.x.XInternAtom(self.display, b"CLIPBOARD", 0)

    def clipboard_owned(self):
        return self.x.XGetSelectionOwner(self.display, self.clipboard) != 0

    def close(self):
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


def play_keys_heard(binary, env, home, keys, clipboard=(), keep=None):
    """Orca, then the player in `home`: `clipboard` files offered for a paste, the script of keys
    played, both stopped, and what Orca said checked step by step. True when the player still
    ran after the last key."""
    orca = Orca(home)
    player = clip = None
    alive = False
    try:
        check(orca.ready, "Orca starts and listens")
        player = subprocess.Popen([binary], env=env, cwd=home)
        keys.started()
        check(wait_for(lambda: app_of(player.pid), 30) is not None, "the player is on the accessibility bus")
        pump(3)
        if clipboard:
            clip = offer_files(clipboard)
            pump(0.5)
        keys.play()
        alive = player.poll() is None
    finally:
        if clip is not None:
            clip.kill()
        orca.stop()
        if player is not None and player.poll() is None:
            player.kill()
    keys.verify(orca.utterances())
    if keep:
        shutil.copy(orca.log, keep)
    return alive
