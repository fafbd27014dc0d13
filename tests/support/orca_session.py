"""Orca as a test peer: started headless with every utterance in its debug log, and a
script of keys, each with what Orca must say after it within its time."""
import os
import re
import shutil
import signal
import subprocess
import time

from atspi_client import app_of, check, press, pump, wait_for

SHIFT, CONTROL, ALT = 1, 4, 8
TAB, DOWN, UP, RIGHT, HOME, END, RETURN, ESCAPE, DELETE, ALT_KEY = (0xff09, 0xff54, 0xff52, 0xff53, 0xff50, 0xff57,
                                                                    0xff0d, 0xff1b, 0xffff, 0xffe9)
LEFT, PAGE_DOWN, F10 = 0xff51, 0xff56, 0xffc7
SPACE, F2, F4 = 0x20, 0xffbf, 0xffc1
F3, F5, F6, F7, F11 = 0xffc0, 0xffc2, 0xffc3, 0xffc4, 0xffc8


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


class Orca:
    """Orca headless, speech off, every utterance in its debug file with its time of day."""

    def __init__(self, folder):
        self.log = os.path.join(folder, "orca-debug.out")
        prefs = os.path.join(folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        prefix = own_processes()
        self.isolated = bool(prefix)
        self.process = subprocess.Popen(prefix + ["orca", "--replace", "-d", "speech", "-u", prefs,
                                                           "--debug-file=" + self.log],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while "EVENT MANAGER: Activated" not in self.text() and time.time() < deadline:
            time.sleep(0.2)
        self.ready = "EVENT MANAGER: Activated" in self.text()

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def utterances(self):
        """(seconds since midnight, text) of every SPEECH OUTPUT line so far."""
        found = []
        # An utterance may run over several lines; line breaks are heard as blanks.
        for m in re.finditer(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", self.text(), re.M | re.S):
            h, mi, s, said = m.groups()
            found.append((int(h) * 3600 + int(mi) * 60 + float(s), " ".join(said.split())))
        return found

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


def offer_files(paths):
    """Puts files on the clipboard the way a file manager copies them; gives xclip's process,
    which holds the clipboard until it is killed."""
    clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-loops", "50"],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clip.stdin.write("".join("file://" + p + "\r\n" for p in paths).encode())
    clip.stdin.close()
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
