#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display, a D-Bus session and the AT-SPI
# bus, as a screen reader sees a real session. Everything it starts is stopped at the end.
# Usage: desktop-session.sh COMMAND [ARGS...]   (the command's exit code is returned)
set -u
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
logs=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$logs"' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
launcher=/usr/libexec/at-spi-bus-launcher
dbus-run-session -- bash -c '
  '"$launcher"' --launch-immediately >/dev/null 2>&1 &
  bus=$!
  "$@"
  rc=$?
  kill $bus 2>/dev/null
  exit $rc
' session "$@"
