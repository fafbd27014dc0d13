#!/usr/bin/env bash
# Runs the README's two commands on a fresh Debian 12 made with debootstrap, as a newcomer would:
#   scripts/fresh-debian.sh FOLDER root|user [COMMAND...]
# as root, or as a normal user "dev" who has sudo. The root is made once in FOLDER/pristine and
# copied for each run into FOLDER/RUN-AS; this folder's tracked files (with their changes) are
# copied into it. COMMAND (run in the copy, "scripts/run.sh" and "scripts/test.sh" unless given)
# is timed, with the packages it installed counted; each log is FOLDER/RUN-AS/log-N.txt.
# scripts/run.sh ends by starting the player, which needs a screen and a sound server: here it runs
# on Qt's offscreen screen and the capture output for 20 s, and is then ended.
# FRESH_NAME names the copy (RUN-AS by default). Needs root on the host, debootstrap, and
# Debian's mirror.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 FOLDER root|user [COMMAND...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
folder=$(mkdir -p "$1" && cd "$1" && pwd)
as=$2
shift 2
[ "$as" = root ] || [ "$as" = user ] || { echo "run as root or user" >&2; exit 2; }
[ $# -gt 0 ] || set -- "scripts/run.sh" "scripts/test.sh"
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ ! -e "$folder/pristine/.made" ]; then
  rm -rf "$folder/pristine"
  debootstrap --variant=minbase bookworm "$folder/pristine" "$mirror"
  touch "$folder/pristine/.made"
fi
root=$folder/${FRESH_NAME:-$as}
rm -rf "$root"
cp -a "$folder/pristine" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The host's name, which the root shares, must resolve there too (sudo asks for it).
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(hostname)" > "$root/etc/hosts"

if [ "$as" = root ]; then
  home=/root
  # A throwaway machine, as CI's is: the package's whole life with apt-get is tried there too.
  inside() { chroot "$root" env -i HOME=/root CI=true TERM=dumb LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"; }
else
  home=/home/dev
  # A newcomer's account: sudo is there, /sbin is not on the PATH.
  chroot "$root" bash -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >/dev/null &&
    useradd -m -s /bin/bash dev && echo "dev ALL=(ALL) NOPASSWD:ALL" > /etc/sudoers.d/dev'
  inside() { chroot "$root" env -i HOME=/home/dev USER=dev LOGNAME=dev TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin setpriv --reuid=dev --regid=dev --init-groups bash -c "$1"; }
fi
mkdir -p "$root$home/ondelys"
(cd "$here" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) | tar -C "$root$home/ondelys" -xf -
chroot "$root" chown -R "$([ "$as" = root ] && echo root || echo dev):" "$home/ondelys"

# The run's mounts live in a mount namespace of their own, and go with it.
export root home as
export -f inside
n=0
for command in "$@"; do
  n=$((n + 1))
  log=$root/log-$n.txt
  before=$(chroot "$root" dpkg-query -W -f='${Package}\n' | sort)
  size_before=$(chroot "$root" dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {print s}')
  # The player that run.sh starts in the end (by exec, in its process) is given 20 s, then ended.
  [ "$command" = scripts/run.sh ] && run='QT_QPA_PLATFORM=offscreen ONDELYS_AUDIO_OUTPUT=capture:/tmp scripts/run.sh & p=$!
    while kill -0 $p 2>/dev/null && [ "$(readlink /proc/$p/exe)" != "$PWD/build/ondelys" ]; do sleep 1; done
    kill -0 $p 2>/dev/null || { wait $p; exit $?; }
    echo "the player started"; sleep 20
    kill -0 $p 2>/dev/null || { wait $p; echo "the player ended by itself: $?"; exit 1; }
    kill $p; wait $p; echo "the player ran for 20 s and was ended"' || run=$command
  start=$(date +%s)
  set +e
  # FRESH_CORES (a taskset list) keeps the run off the other cores of a shared machine.
  ${FRESH_CORES:+taskset -c "$FRESH_CORES"} nice unshare --mount --propagation private bash -c '
    mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys" && mount --rbind /dev "$root/dev" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" &&
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" &&
    mount -t tmpfs tmpfs "$root/dev/shm" && mount -t tmpfs tmpfs "$root/tmp" && mount -t tmpfs tmpfs "$root/run" &&
    chmod 1777 "$root/tmp" "$root/dev/shm" && inside "cd $home/ondelys && { $1
}"
    code=$?
    echo "left in /tmp: $(ls -A "$root/tmp" | wc -l) entries, $(du -sh "$root/tmp" | cut -f1)"
    ls -A "$root/tmp" | head -n 20
    exit $code' _ "$run" > "$log" 2>&1
  code=$?
  set -e
  end=$(date +%s)
  # What the run left running under the root is ours to end.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null || true
  done
  after=$(chroot "$root" dpkg-query -W -f='${Package}\n' | sort)
  size_after=$(chroot "$root" dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {print s}')
  comm -13 <(echo "$before") <(echo "$after") > "$root/packages-$n.txt"
  printf '%s as %s: exit %d after %dm%02ds, %d packages installed (%d MB); log %s\n' "$command" "$as" "$code" \
    $(((end - start) / 60)) $(((end - start) % 60)) "$(wc -l < "$root/packages-$n.txt")" \
    $(((size_after - size_before) / 1024)) "$log"
  tail -n 25 "$log"
  [ $code = 0 ] || exit $code
done
