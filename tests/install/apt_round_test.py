#!/usr/bin/python3
"""The package's whole life on a throwaway machine: installed with apt-get, found by the
desktop, started with a file, then removed and purged. It changes the machine's /usr while it
runs, so it runs only where that is wanted (CI=true, as root) and skips elsewhere (77).
What is left in /usr (nothing of ours) and in the user's data folder (their data) is printed.
Usage: apt_round_test.py PACKAGE_DIR"""
import atexit
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def usr_files():
    """Every file of /usr with its modification time and size."""
    found = {}
    for folder, _, files in os.walk("/usr"):
        for f in files:
            path = os.path.join(folder, f)
            try:
                st = os.lstat(path)
                found[path] = (st.st_mtime_ns, st.st_size)
            except OSError:
                pass
    return found


if os.environ.get("CI") != "true" or os.geteuid() != 0:
    print("skipped: installs into this machine's /usr, only on CI (CI=true) as root")
    sys.exit(SKIP)
if run(["dpkg-query", "-W", "-f=${Status}", "ondelys"]).stdout.startswith("install ok"):
    print("skipped: ondelys is already installed here")
    sys.exit(SKIP)
debs = glob.glob(os.path.join(sys.argv[1], "ondelys_*.deb"))
check(len(debs) == 1, "the package was made")
if len(debs) != 1:
    sys.exit(1)

apt = ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=300"]
before = usr_files()
home, ours = None, []
installed = run(apt + ["install", os.path.abspath(debs[0])], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
check(installed.returncode == 0, "apt-get install ./%s" % os.path.basename(debs[0]))
if installed.returncode != 0:
    print(installed.stdout, installed.stderr)
    sys.exit(1)
try:
    ours = [p for p in run(["dpkg", "-L", "ondelys"]).stdout.splitlines() if os.path.isfile(p)]
    check(shutil.which("ondelys") == "/usr/bin/ondelys", "ondelys is on the PATH")
    check(run(["man", "-w", "ondelys"]).stdout.strip() == "/usr/share/man/man1/ondelys.1.gz", "man finds its page")
    french = run(["man", "-L", "fr", "-w", "ondelys"]).stdout.strip()
    check(french == "/usr/share/man/fr/man1/ondelys.1.gz", "man finds the French page: %r" % french)
    check(os.path.isfile("/usr/share/applications/org.ondelys.Ondelys.desktop"), "the menu entry is installed")

    # Started as a user starts it, with a track.
    home = tempfile.mkdtemp(prefix="ondelys-round-")
    atexit.register(shutil.rmtree, home, True)  # also when the test fails
    for sub in ("data", "capture", "music"):
        os.makedirs(os.path.join(home, sub))
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    track = os.path.join(home, "music", "round.m4a")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=6",
                    "-c:a", "aac", track], check=True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "run"),
               ONDELYS_AUDIO_OUTPUT="capture:" + os.path.join(home, "capture"), QT_QPA_PLATFORM="offscreen")
    player = subprocess.Popen(["ondelys", track], env=env, cwd=home, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    capture = os.path.join(home, "capture")
    end = time.time() + 30
    sounded = False
    while time.time() < end and not sounded and player.poll() is None:
        time.sleep(0.5)
        sounded = any(os.path.getsize(os.path.join(capture, f)) > 44 + 44100 * 8 for f in os.listdir(capture))
    check(sounded, "the installed player starts and plays the track it was given")
    player.terminate()
    player.wait(15)
finally:
    purged = run(apt + ["purge", "ondelys"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
check(purged.returncode == 0, "apt-get purge ondelys")
check(run(["dpkg-query", "-W", "-f=${Status}", "ondelys"]).stdout.strip() in ("", "unknown ok not-installed"),
      "dpkg knows it no more")
left = [p for p in ours if os.path.exists(p)]
check(left == [], "none of its %d files is left: %r" % (len(ours), left))
after = usr_files()
added, gone = sorted(after.keys() - before.keys()), sorted(before.keys() - after.keys())
# The desktop's caches (menu entries by type, icons) are rebuilt by the triggers of the install and the purge.
changed = sorted(p for p in after.keys() & before.keys() if after[p] != before[p])
print("files of /usr added since before the install:", added)
print("files of /usr gone since before the install:", gone)
print("files of /usr rewritten meanwhile:", changed)
mentions = [p for p in added + changed if "ondelys" in p.lower() or
            run(["grep", "-qil", "ondelys", p]).returncode == 0]
check(mentions == [], "nothing of ours is left in /usr: %r" % mentions)
if home is not None:
    data, runtime = os.path.join(home, "data", "Ondelys"), os.path.join(home, "run", "ondelys")
    print("the user's data folder after the purge:", sorted(os.listdir(data)) if os.path.isdir(data) else None)
    print("the user's runtime folder after the purge:", sorted(os.listdir(runtime)) if os.path.isdir(runtime) else None)
    check(os.path.isfile(os.path.join(data, "bibliotheque.db")), "the user's library stays theirs")
    shutil.rmtree(home, ignore_errors=True)
print("apt round checks: %d failed" % len(failures))
sys.exit(1 if failures else 0)
