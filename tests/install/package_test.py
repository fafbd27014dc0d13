#!/usr/bin/python3
"""The Debian package, made from debian/ by dpkg-buildpackage as scripts/package.sh makes it,
from a copy of the source: the installed files under /usr owned by root, a Depends field that
names the package of every library the player and its embedded engine link (TagLib among
them), the hardening flags in the program, and lintian --pedantic with
no tag at all but those kept below, each for its reason.
Usage: package_test.py SOURCE_DIR EXPECTED_LIST OUT_DIR"""
import glob
import os
import re
import shutil
import subprocess
import sys

SOURCE, EXPECTED, OUT = sys.argv[1:4]
failures = []

# Lintian tags kept, each for its reason (the test fails on any other, down to pedantic ones).
KEPT_TAGS = {}


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def package_of(soname):
    """The Debian package that holds the library the loader finds for `soname`."""
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
    # By its full path: /sbin is on root's PATH only.
    for line in run(["/sbin/ldconfig", "-p"]).stdout.splitlines():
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
tree = os.path.join(OUT, "ondelys")
# The tracked files only, as a clean clone holds them: no build folder of the developer's.
shutil.copytree(SOURCE, tree, symlinks=True,
                ignore=lambda folder, names: [n for n in names if n == "__pycache__" or (
                    os.path.samefile(folder, SOURCE) and n.startswith(("build", ".git", ".fresh", "Testing")))])
# The build-time tests are this suite's own: left out here.
env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=%d" % max(1, len(os.sched_getaffinity(0)) // 2),
           DEB_BUILD_PROFILES="nocheck")
made = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, env=env, capture_output=True, text=True)
debs = glob.glob(os.path.join(OUT, "ondelys_*.deb"))
check(made.returncode == 0 and len(debs) == 1, "dpkg-buildpackage makes one ondelys_*.deb")
if len(debs) != 1:
    print(made.stdout[-6000:], made.stderr[-6000:])
    sys.exit(1)
deb = debs[0]
build = glob.glob(os.path.join(tree, "obj-*"))[0]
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
elves = [os.path.join(build, "ondelys"), os.path.join(build, "engine", "libondelys_audio.so"),
         os.path.join(build, "engine", "libondelys_audio_aac.so")]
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

# Hardened as Debian builds it (hardening=+all): bound at start, read-only relocations, a
# position-independent program, fortified calls.
unpacked = os.path.join(OUT, "unpacked")
run(["dpkg-deb", "-x", deb, unpacked])
program = os.path.join(unpacked, "usr", "bin", "ondelys")
dynamic = run(["readelf", "-d", program]).stdout
headers = run(["readelf", "-lW", program]).stdout
symbols = run(["readelf", "--dyn-syms", "-W", program]).stdout
check("BIND_NOW" in dynamic or re.search(r"FLAGS_1.*\bNOW\b", dynamic) is not None, "the program is bound at start")
check("GNU_RELRO" in headers and "Elf file type is DYN" in headers, "read-only relocations, position-independent")
check(re.search(r"__\w+_chk\b", symbols) is not None, "fortified calls (_FORTIFY_SOURCE)")

lint = run(["lintian", "--pedantic", "-I", "--fail-on", "error,warning,info,pedantic", "--tag-display-limit", "0"] +
           (["--suppress-tags", ",".join(KEPT_TAGS)] if KEPT_TAGS else []) + [deb])
print(lint.stdout, lint.stderr)
tags = [line for line in lint.stdout.splitlines() if re.match(r"[EWIPXO]: ", line)]
check(lint.returncode == 0 and not tags, "lintian --pedantic -I: no tag but the kept ones")
print("package checks: %d failed" % len(failures))
sys.exit(1 if failures else 0)
