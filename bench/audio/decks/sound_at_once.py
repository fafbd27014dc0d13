#!/usr/bin/python3
"""The player as a user hears it, on each of its outputs in the same run, beside mpv and a bare
stream. On PulseAudio: the native PulseAudio output, SDL (ONDELYS_AUDIO_OUTPUT=sdl) and the
capture file. On PipeWire: the native PipeWire output and the PulseAudio output through
PipeWire's PulseAudio service (ONDELYS_AUDIO_OUTPUT=pulse). mpv, where it is installed, on both.

Each run, for every output in turn (the order turns by one each run):
  keys    Enter and Escape sent as real X key presses to the player, 20 of each: from the press
          to the first sound, and to the silence, heard at the default null sink's monitor
          (parec, 5 ms reads, each read stamped on arrival); on the capture output, to the first
          non-zero and the first zero sample written to its file. After each trial a bare
          `pacat` stream with a 10 ms buffer on the same sink, fed at its trigger, is timed the
          same way: the peer.
          mpv is timed two ways, each its own series: `mpv-ipc`, `loadfile` then `stop` over its
          IPC socket (the start includes opening the file); `mpv-key`, its own key (space) into
          its window, on a file loaded paused, to play and to pause again.
  idle    the players (empty library, nothing playing) and a bare Qt window, each a process
          of its own, the CPU of each whole process over the same seconds.
  playing the players each playing the same long MP3, the CPU of each whole process over
          the same seconds, and of its output thread.
With --busy, the keys are also timed with one busy process per core at nice 19. Each line
carries the load average when its series began.

Run inside scripts/test-env/pulse.sh run scripts/test-env/desktop-session.sh, or
scripts/test-env/pipewire.sh run scripts/test-env/desktop-session.sh:
  sound_at_once.py ONDELYS BARE_WINDOW [--runs N] [--busy] [--keys-only] [--only SERIES,...]"""
import argparse
import ctypes
import json
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from atspi_client import app_of, press, private_home, pump, wait_for  # noqa: E402
from orca_session import CONTROL, offer_files  # noqa: E402

RATE = 44100
SINK = "cartea"
OUTPUTS = ("pulse", "sdl", "capture")  # on PulseAudio; PIPEWIRE_OUTPUTS on PipeWire
PIPEWIRE_OUTPUTS = ("pipewire", "pulse")
MPV_WAYS = ("mpv-ipc", "mpv-key")
XK_RETURN, XK_ESCAPE, XK_SPACE = 0xff0d, 0xff1b, 0x20


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def spread(values):
    v = sorted(values)
    return (v[0], statistics.median(v), v[-1]) if v else (float("nan"),) * 3


class Keys:
    """Key presses through XTEST, as a keyboard gives them: no accessibility bus in the way."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)

    def press(self, keysym):
        """Presses and releases the key; gives the moment the press left for the server."""
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        at = time.monotonic()
        self.x11.XFlush(self.display)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)
        return at


class Monitor:
    """The sink's monitor read as it arrives, each read stamped: when a frame was played is the
    arrival of its read less the frames after it in that read."""

    def __init__(self, sink):
        self.proc = subprocess.Popen(["parec", "--device=%s.monitor" % sink, "--format=float32le", "--rate=44100",
                                      "--channels=2", "--latency-msec=5"], stdout=subprocess.PIPE)
        self.left = []      # the left channel's samples
        self.reads = []     # (frames received once the read arrived, its arrival)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read_all, daemon=True)
        self.thread.start()

    def read_all(self):
        pending = b""
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 8192)
            if not data:
                return
            at = time.monotonic()
            pending += data
            whole = len(pending) // 8 * 8
            frames = struct.unpack("<%df" % (whole // 4), pending[:whole])[0::2]
            pending = pending[whole:]
            with self.lock:
                self.left.extend(frames)
                self.reads.append((len(self.left), at))

    def frames(self):
        with self.lock:
            return len(self.left)

    def played_at(self, frame):
        with self.lock:
            for end, at in self.reads:
                if frame < end:
                    return at - (end - frame) / RATE
        return None

    def first(self, start, sounding, timeout=1.5):
        """When the first frame from `start` that is (or is not) sounding was played."""
        end = time.monotonic() + timeout
        frame = start
        while time.monotonic() < end:
            with self.lock:
                left = self.left[frame:]
            for i, x in enumerate(left):
                if (abs(x) > 0.1) == sounding:
                    return self.played_at(frame + i)
            frame += len(left)
            time.sleep(0.005)
        return None

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class CaptureFile:
    """The capture output's file, read as it grows: when the first (non-)zero sample came."""

    def __init__(self, path):
        self.path = path
        self.offset = self.size()

    def size(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(40)
                return struct.unpack("<I", f.read(4))[0]
        except (OSError, struct.error):
            return 0

    def first(self, sounding, timeout=1.5):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            size = self.size()
            if size > self.offset:
                with open(self.path, "rb") as f:
                    f.seek(44 + self.offset)
                    data = f.read(size - self.offset)
                at = time.monotonic()
                self.offset += len(data) // 4 * 4
                for x in struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4]):
                    if (abs(x) > 0.1) == sounding:
                        return at
            time.sleep(0.0001)
        return None


class Peer:
    """A bare stream with a 10 ms buffer: pacat, fed at the trigger."""

    def __init__(self, sink):
        self.proc = subprocess.Popen(["pacat", "--playback", "--device=" + sink, "--latency-msec=10",
                                      "--format=float32le", "--rate=44100", "--channels=2"],
                                     stdin=subprocess.PIPE, bufsize=0)
        self.level = struct.pack("<2f", 0.5, 0.5)

    def start(self):
        """Gives it 0.3 s of sound at once; the moment it was given."""
        at = time.monotonic()
        self.proc.stdin.write(self.level * int(0.3 * RATE))
        return at

    def play_until(self, seconds):
        """Feeds it in 5 ms steps, kept 10 ms ahead, for `seconds`; the moment it stopped."""
        began = time.monotonic()
        given = 0.0
        while True:
            now = time.monotonic() - began
            if now >= seconds:
                return began + now
            while given < now + 0.010:
                self.proc.stdin.write(self.level * int(0.005 * RATE))
                given += 0.005
            time.sleep(0.002)

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait()


def ms(later, earlier):
    return (later - earlier) * 1000 if later is not None else float("nan")


def make_audio(folder):
    level = os.path.join(folder, "niveau.wav")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=0.5|0.5:s=44100:d=30", "-c:a", "pcm_f32le", level], check=True)
    song = os.path.join(folder, "chanson.mp3")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=120", "-ac", "2", "-b:a", "192k", song],
                   check=True)
    return level, song


def player_env(output, home_prefix):
    home, env = private_home(home_prefix)
    # The private home has a runtime folder of its own: PipeWire's socket is found in the
    # server's.
    if os.environ.get("XDG_RUNTIME_DIR"):
        env["PIPEWIRE_RUNTIME_DIR"] = os.environ["XDG_RUNTIME_DIR"]
    if output == "pipewire":
        env.pop("ONDELYS_AUDIO_OUTPUT", None)
    elif output in ("pulse", "sdl"):
        env["ONDELYS_AUDIO_OUTPUT"] = output
    env["QT_LOGGING_RULES"] = "*=false"
    return home, env


def start_player(binary, output, args=()):
    home, env = player_env(output, "ondelys-bench-%s-" % output)
    proc = subprocess.Popen([binary] + list(args), env=env, cwd=home, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, home


def stop(proc, home=None):
    proc.kill()
    proc.wait()
    if home:
        shutil.rmtree(home, ignore_errors=True)


def task_times(pid):
    """ns on a CPU of each thread of `pid`, and its wake-ups (context switches):
    {(tid, name): (ns, switches)}."""
    found = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                ns = int(f.read().split()[0])
            switches = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            found[(tid, name)] = (ns, switches)
        except OSError:
            pass
    return found


def cpu_over(pids, seconds):
    """For each pid, ms of CPU of the whole process and of its output thread over the same seconds,
    and the process's wake-ups a second."""
    before = {p: task_times(p) for p in pids}
    time.sleep(seconds)
    after = {p: task_times(p) for p in pids}
    result = {}
    for p in pids:
        whole = output = wakes = 0
        for key, (ns, switches) in after[p].items():
            spent = (ns - before[p].get(key, (0, 0))[0]) / 1e6
            wakes += switches - before[p].get(key, (0, 0))[1]
            whole += spent
            if key[1] in ("ondelys-pulse", "ondelys-pw", "ondelys-capture") or key[1].startswith("SDLAudio"):
                output += spent
        result[p] = (whole, output, wakes / seconds)
    return result


OUTPUT_THREADS = {"pipewire": "ondelys-pw", "pulse": "ondelys-pulse", "capture": "ondelys-capture"}


def check_output(pid, output):
    """Ends the run unless the player really plays on `output` (its output thread is there once
    a device is open)."""
    wanted = OUTPUT_THREADS.get(output)
    if wanted and not wait_for(lambda: wanted in {name for _, name in task_times(pid)} or None, 10):
        sys.exit("the %s player has no %s thread: it is not on that output" % (output, wanted))


def busy_cores():
    return [subprocess.Popen(["nice", "-n", "19", "sh", "-c", "while :; do :; done"]) for _ in range(os.cpu_count())]


def time_keys(binary, output, level, keys, busy, trials):
    """`trials` of Enter to sound and Escape to silence, each followed by the peer's."""
    proc, home = start_player(binary, output)
    monitor = Monitor(SINK)
    peer = Peer(SINK)
    load = busy_cores() if busy else []
    found = {"start": [], "stop": [], "peer start": [], "peer stop": []}
    try:
        if wait_for(lambda: app_of(proc.pid), 30) is None:
            sys.exit("the %s player did not come up" % output)
        pump(2)
        check_output(proc.pid, output)
        clip = offer_files([level])
        pump(0.5)
        press(ord("v"), CONTROL)
        pump(3)
        clip.kill()
        capture = os.path.join(home, "capture", "device-0.wav")  # the default card
        for _ in range(trials):
            if output == "capture":
                tail = CaptureFile(capture)
                at = keys.press(XK_RETURN)
                found["start"].append(ms(tail.first(True), at))
                time.sleep(0.5)
                tail = CaptureFile(capture)
                at = keys.press(XK_ESCAPE)
                found["stop"].append(ms(tail.first(False), at))
            else:
                frame = monitor.frames()
                at = keys.press(XK_RETURN)
                found["start"].append(ms(monitor.first(frame, True), at))
                time.sleep(0.5)
                frame = monitor.frames()
                at = keys.press(XK_ESCAPE)
                found["stop"].append(ms(monitor.first(frame, False), at))
            time.sleep(0.3)
            frame = monitor.frames()
            at = peer.start()
            found["peer start"].append(ms(monitor.first(frame, True), at))
            time.sleep(0.5)
            at = peer.play_until(0.4)
            frame = monitor.frames()  # played before the stop
            found["peer stop"].append(ms(monitor.first(frame, False), at))
            time.sleep(0.3)
    finally:
        for p in load:
            p.kill()
            p.wait()
        peer.stop()
        monitor.stop()
        stop(proc, home)
    return found


class Mpv:
    """mpv on the default sink, driven over its IPC socket; with `window`, a window of its own on
    the display, its file loaded paused, for its own key."""

    def __init__(self, folder, window=False, path=None):
        self.socket_path = os.path.join(folder, "mpv-%d.sock" % time.monotonic_ns())
        args = ["mpv", "--no-config", "--no-terminal", "--input-ipc-server=" + self.socket_path,
                "--audio-display=no", "--volume=100"]
        if window:
            args += ["--force-window=yes", "--pause", "--keep-open=yes", "--geometry=320x240", path]
        else:
            args += ["--idle=yes", "--no-video"]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.sock = None
        end = time.monotonic() + 15
        while time.monotonic() < end and self.sock is None:
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(self.socket_path)
                self.sock = s
            except OSError:
                time.sleep(0.05)
        if self.sock is None:
            sys.exit("mpv did not open its IPC socket")

    def command(self, *words):
        """Sends the command; the moment it left."""
        at = time.monotonic()
        self.sock.sendall((json.dumps({"command": list(words)}) + "\n").encode())
        return at

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.sock.close()
        try:
            os.unlink(self.socket_path)
        except OSError:
            pass


def time_mpv(way, level, keys, busy, trials, folder):
    """mpv's start and stop, `way` as in MPV_WAYS, each trial followed by the peer's."""
    mpv = Mpv(folder, window=way == "mpv-key", path=level)
    monitor = Monitor(SINK)
    peer = Peer(SINK)
    load = busy_cores() if busy else []
    found = {"start": [], "stop": [], "peer start": [], "peer stop": []}
    try:
        pump(2)  # its window mapped and given the focus
        for _ in range(trials):
            frame = monitor.frames()
            at = keys.press(XK_SPACE) if way == "mpv-key" else mpv.command("loadfile", level)
            found["start"].append(ms(monitor.first(frame, True), at))
            time.sleep(0.5)
            frame = monitor.frames()
            at = keys.press(XK_SPACE) if way == "mpv-key" else mpv.command("stop")
            found["stop"].append(ms(monitor.first(frame, False), at))
            time.sleep(0.3)
            frame = monitor.frames()
            at = peer.start()
            found["peer start"].append(ms(monitor.first(frame, True), at))
            time.sleep(0.5)
            at = peer.play_until(0.4)
            frame = monitor.frames()
            found["peer stop"].append(ms(monitor.first(frame, False), at))
            time.sleep(0.3)
    finally:
        for p in load:
            p.kill()
            p.wait()
        peer.stop()
        monitor.stop()
        mpv.stop()
    return found


def wait_up(procs):
    for p in procs:
        if wait_for(lambda: app_of(p.pid), 30) is None:
            sys.exit("pid %d did not come up" % p.pid)
    pump(3)


def measured_together(launchers, seconds):
    """Starts each (name, launch) in turn, then measures them all over the same seconds."""
    started = []
    try:
        for what, launch in launchers:
            started.append((what,) + launch())
        wait_up([p for _, p, _ in started])
        spent = cpu_over([p.pid for _, p, _ in started], seconds)
        return {what: spent[p.pid] for what, p, _ in started}
    finally:
        for _, p, home in started:
            stop(p, home)


def idle_and_playing(binary, bare, song, order, bare_last, seconds):
    """Whole-process CPU: the three idle players and the bare window, then the three playing."""
    # The window started last is the one the desktop activates: the bare window is last in
    # one run, first in the next.
    bare_window = ("bare", lambda: (subprocess.Popen([bare], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL), None))
    players = [(what, lambda what=what: start_player(binary, what)) for what in order]
    idle = measured_together(players + [bare_window] if bare_last else [bare_window] + players, seconds)
    playing = measured_together([(what, lambda what=what: start_player(binary, what, [song])) for what in order],
                                seconds)
    return idle, playing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ondelys")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--busy", action="store_true", help="also time the keys with every core busy")
    parser.add_argument("--seconds", type=float, default=20, help="of each CPU measure")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--keys-only", action="store_true", help="leave out the CPU measures")
    parser.add_argument("--only", help="the series to time, by name, comma-separated (e.g. pipewire,mpv-key)")
    args = parser.parse_args()
    server = subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout
    on_pipewire = "PipeWire" in server
    outputs = PIPEWIRE_OUTPUTS if on_pipewire else OUTPUTS
    peers = MPV_WAYS if shutil.which("mpv") else ()
    if args.only:
        outputs = tuple(o for o in outputs if o in args.only.split(","))
        peers = tuple(p for p in peers if p in args.only.split(","))
    print("server: %s; outputs %s; peers %s" % ("PipeWire" if on_pipewire else "PulseAudio", ", ".join(outputs),
                                                ", ".join(peers) or "none (mpv not installed)"), flush=True)
    args.ondelys, args.bare = os.path.abspath(args.ondelys), os.path.abspath(args.bare)
    subprocess.run(["pactl", "set-default-sink", SINK], check=True)
    folder = tempfile.mkdtemp(prefix="ondelys-sound-at-once-")
    level, song = make_audio(folder)
    keys = Keys()
    loads = ["idle"] + (["busy"] if args.busy else [])
    series = {}   # (load, output, what) -> list of each run's (median, worst)
    cpu = {}      # (phase, what) -> list of (whole ms, output ms) per run
    ratios = {}   # name -> list per run
    for run in range(args.runs):
        timed = outputs + peers
        turn = run % len(timed)
        order = outputs[run % len(outputs):] + outputs[:run % len(outputs)]
        for load in loads:
            for output in timed[turn:] + timed[:turn]:
                avg = loadavg()
                if output in MPV_WAYS:
                    found = time_mpv(output, level, keys, load == "busy", args.trials, folder)
                else:
                    found = time_keys(args.ondelys, output, level, keys, load == "busy", args.trials)
                for what, values in found.items():
                    ok = [v for v in values if v == v]
                    med, worst = (statistics.median(ok), max(ok)) if ok else (float("nan"),) * 2
                    series.setdefault((load, output, what), []).append((med, worst, len(ok), avg))
                    print("run %d %-4s %-7s %-10s median %6.1f worst %6.1f ms (%d of %d heard) load %.2f"
                          % (run + 1, load, output, what, med, worst, len(ok), len(values), avg), flush=True)
        if args.keys_only:
            continue
        avg = loadavg()
        idle, playing = idle_and_playing(args.ondelys, args.bare, song, order, run % 2 == 0, args.seconds)
        for what, spent in idle.items():
            cpu.setdefault(("idle", what), []).append(spent)
        for what, spent in playing.items():
            cpu.setdefault(("playing", what), []).append(spent)
        for output in outputs:
            ratios.setdefault("idle %s / bare window" % output, []).append(idle[output][0] / max(idle["bare"][0], 1e-3))
        other = "pulse" if on_pipewire else "sdl"
        native = "pipewire" if on_pipewire else "pulse"
        ratios.setdefault("playing %s / %s, whole process" % (native, other), []).append(
            playing[native][0] / playing[other][0])
        ratios.setdefault("playing %s / %s, output thread" % (native, other), []).append(
            playing[native][1] / max(playing[other][1], 1e-3))
        print("run %d cpu over %.0f s (ms, whole process / output thread; wake-ups a second), load %.2f: idle %s; playing %s"
              % (run + 1, args.seconds, avg,
                 ", ".join("%s %.1f/%.1f; %.1f" % (w, *idle[w]) for w in idle),
                 ", ".join("%s %.1f/%.1f; %.1f" % (w, *playing[w]) for w in playing)), flush=True)
    print("\nsummary, min / median / max over %d runs" % args.runs)
    for (load, output, what), values in sorted(series.items()):
        med = spread([v[0] for v in values])
        worst = spread([v[1] for v in values])
        avg = spread([v[3] for v in values])
        print("%-4s %-7s %-10s median: %.1f / %.1f / %.1f ms; worst: %.1f / %.1f / %.1f ms; "
              "load %.2f-%.2f" % (load, output, what, *med, *worst, avg[0], avg[2]))
    for (phase, what), values in sorted(cpu.items()):
        whole = spread([v[0] / args.seconds / 10 for v in values])
        wakes = spread([v[2] for v in values])
        print("%-7s %-8s whole process %.3f / %.3f / %.3f %% of a core; %.1f / %.1f / %.1f wake-ups a second"
              % (phase, what, *whole, *wakes))
    for name, values in ratios.items():
        print("%s: %.2f / %.2f / %.2f" % (name, *spread(values)))
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
