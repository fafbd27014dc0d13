#!/usr/bin/python3
"""`cmake --install` into a DESTDIR, with the default prefix and with /usr: exactly the expected
files with their modes, icons of the sizes they are named for, a program that names no folder
of the build. The /usr tree is kept in OUT_DIR/root for the installed player's test.
Usage: install_tree_test.py BUILD_DIR SOURCE_DIR EXPECTED_LIST OUT_DIR"""
import os
import shutil
import stat
import struct
import subprocess
import sys

BUILD, SOURCE, EXPECTED, OUT = sys.argv[1:5]
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def listing(root):
    """'MODE path' of every file and link under root, sorted; directories are implied."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            kind = "" if stat.S_ISREG(mode) else " (not a plain file)"
            found.append("%04o %s%s" % (stat.S_IMODE(mode), os.path.relpath(path, root), kind))
    return sorted(found)


with open(EXPECTED) as f:
    expected = sorted(line.strip() for line in f if line.strip() and not line.startswith("#"))

for prefix, folder in ((None, "root-default"), ("/usr", "root")):
    destdir = os.path.join(OUT, folder)
    shutil.rmtree(destdir, ignore_errors=True)
    command = ["cmake", "--install", BUILD] + (["--prefix", prefix] if prefix else [])
    done = subprocess.run(command, env=dict(os.environ, DESTDIR=destdir), capture_output=True, text=True)
    check(done.returncode == 0, "%s succeeds: %s" % (" ".join(command), done.stderr.strip()))
    shown = prefix or "/usr/local"
    top = os.path.join(destdir, shown.lstrip("/"))
    got = listing(top)
    check(got == expected, "%s holds exactly the expected files and modes" % shown)
    if got != expected:
        print("  missing:", sorted(set(expected) - set(got)), "\n  unexpected:", sorted(set(got) - set(expected)))
    check(listing(destdir) == ["%s %s/%s" % (line[:4], shown.lstrip("/"), line[5:]) for line in expected],
          "nothing outside %s" % shown)

    for size in (48, 128, 256):
        png = os.path.join(top, "share/icons/hicolor/%dx%d/apps/org.ondelys.Ondelys.png" % (size, size))
        with open(png, "rb") as f:
            head = f.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (size, size),
              "the %d px icon is a %dx%d PNG" % (size, size, size))
    for name in ("applications/org.ondelys.Ondelys.desktop", "metainfo/org.ondelys.Ondelys.metainfo.xml",
                 "icons/hicolor/scalable/apps/org.ondelys.Ondelys.svg"):
        with open(os.path.join(top, "share", name), "rb") as a, \
                open(os.path.join(SOURCE, "data", os.path.basename(name)), "rb") as b:
            check(a.read() == b.read(), "%s is the source's" % name)
    dynamic = subprocess.run(["readelf", "-d", os.path.join(top, "bin/ondelys")], capture_output=True, text=True).stdout
    check("RPATH" not in dynamic and "RUNPATH" not in dynamic, "the program carries no library search path")
    man = subprocess.run(["man", "-l", os.path.join(top, "share/man/man1/ondelys.1.gz")],
                         capture_output=True, text=True, env=dict(os.environ, MANWIDTH="200"))
    check(man.returncode == 0 and "ONDELYS_RADIO_SERVER" in man.stdout and "bibliotheque.db" in man.stdout,
          "the manual page reads, with the radio server and the files")
    # The French page, read in the C locale as in a bare terminal: its accents are kept.
    man = subprocess.run(["man", "-l", os.path.join(top, "share/man/fr/man1/ondelys.1.gz")],
                         capture_output=True, text=True, env=dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8"))
    check(man.returncode == 0 and "TOUCHES PRINCIPALES" in man.stdout
          and "Le lecteur est déjà en cours d'exécution." in man.stdout,
          "the French manual page reads, with its accents")

print("install tree checks: %d failed" % len(failures))
sys.exit(1 if failures else 0)
