#!/usr/bin/python3
"""The Debian package made from the build: the installed files under /usr owned by root,
a Depends field that names the package of every library the player and its embedded engine
link (TagLib among them), and lintian with no error and no warning
other than those kept below.
Usage: package_test.py BUILD_DIR EXPECTED_LIST OUT_DIR"""
import glob
import os
import re
import shutil
import subprocess
import sys

BUILD, EXPECTED, OUT = sys.argv[1:4]
failures = []

# Lintian warnings kept, each for its reason (the test fails on any other).
KEPT_WARNINGS = {}


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def package_of(soname):
    """The Debian package that holds the library the loader finds for `soname`."""
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
    for line in run(["ldconfig", "-p"]).stdout.splitlines():
        name, _, path = line.strip().partition(" => ")
        if name.split()[0] != soname or "/%s/" % multiarch not in path:
            continue
        # dpkg knows a file by the path its package gave, which a merged /usr may hide.
        folder = os.path.dirname(path)
        for candidate in (path, os.path.join(folder, os.path.basename(os.path.realpath(path))),
                          os.path.realpath(path), "/usr" + path):
            owner = run(["dpkg", "-S", candidate])
            if owner.returncode == 0:
                return owner.stdout.split(":")[0]
    return None


shutil.rmtree(OUT, ignore_errors=True)
made = run(["cpack", "-G", "DEB", "-B", OUT, "--config", os.path.join(BUILD, "CPackConfig.cmake")])
debs = glob.glob(os.path.join(OUT, "ondelys_*.deb"))
check(made.returncode == 0 and len(debs) == 1, "cpack makes one ondelys_*.deb: %s" % made.stderr.strip())
if len(debs) != 1:
    print(made.stdout)
    sys.exit(1)
deb = debs[0]
fields = {name: run(["dpkg-deb", "-f", deb, name]).stdout.strip() for name in
          ("Package", "Version", "Architecture", "Section", "Depends", "Maintainer", "Description")}
print("\n".join("%s: %s" % kv for kv in fields.items()))
arch = run(["dpkg", "--print-architecture"]).stdout.strip()
check(os.path.basename(deb) == "ondelys_%s_%s.deb" % (fields["Version"], arch), "named ondelys_VERSION_ARCH.deb")
check(fields["Package"] == "ondelys" and fields["Section"] == "sound", "package ondelys in section sound")

# Contents: the install list under /usr, every entry root's.
with open(EXPECTED) as f:
    expected = sorted("%s usr/%s" % (line[:4], line[5:].strip()) for line in f
                      if line.strip() and not line.startswith("#"))
files, owners, dir_modes = [], set(), set()
for line in run(["dpkg-deb", "-c", deb]).stdout.splitlines():
    perms, owner, _, _, _, path = line.split(None, 5)
    owners.add(owner)
    path = path.lstrip("./")
    if perms.startswith("d"):
        dir_modes.add(perms)
    else:
        mode = 0
        for i, c in enumerate(perms[1:]):
            mode |= (c != "-") << (8 - i)
        files.append("%04o %s" % (mode, path))
check(sorted(files) == expected, "the package holds exactly the installed files under /usr with their modes")
if sorted(files) != expected:
    print("  missing:", sorted(set(expected) - set(files)), "\n  unexpected:", sorted(set(files) - set(expected)))
check(owners == {"root/root"}, "every entry belongs to root/root: %r" % owners)
check(dir_modes == {"drwxr-xr-x"}, "directories are 0755: %r" % dir_modes)

# Depends: the packages of what is linked (TagLib among them).
depends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Depends"].split(",")}
elves = [os.path.join(BUILD, "ondelys"), os.path.join(BUILD, "engine", "libondelys_audio.so"),
         os.path.join(BUILD, "engine", "libondelys_audio_aac.so")]
needed = set()
for elf in elves:
    needed |= set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", elf]).stdout))
check(any(n.startswith("libtag.so") for n in needed), "the player links TagLib")
def depends_of(package):
    """The packages `package` itself depends on (libtag1v5 on libtag1v5-vanilla, which holds the file)."""
    listed = run(["dpkg-query", "-W", "-f=${Depends}", package]).stdout
    return {re.split(r"[\s(]", d.strip())[0] for d in listed.split(",") if d.strip()}


for soname in sorted(needed):
    owner = package_of(soname)
    check(owner is not None and (owner in depends or any(owner in depends_of(d) for d in depends)),
          "Depends names %s for %s" % (owner, soname))
check("libavcodec" in " ".join(depends) and "libsdl2" in " ".join(depends),
      "the embedded engine's libraries are among them")

lint = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit"] +
           (["--suppress-tags", ",".join(KEPT_WARNINGS)] if KEPT_WARNINGS else []) + [deb])
print(lint.stdout, lint.stderr)
check(lint.returncode == 0, "lintian: no error, no warning but the kept ones")
print("package checks: %d failed" % len(failures))
sys.exit(1 if failures else 0)
