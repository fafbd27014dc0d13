#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display, a D-Bus session and the AT-SPI
# bus, as a screen reader sees a real session. Everything it starts is stopped at the end.
# Usage: desktop-session.sh COMMAND [ARGS...]   (the command's exit code is returned)
set -u
logs=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$logs"' EXIT
# Try displays from :90 up: a number that another server holds (here, or through an abstract
# socket of another system on this network) makes Xvfb exit, and the next one is tried. Xvfb
# writes the number to -displayfd only once it accepts clients.
display=""
for n in $(seq 90 190); do
  : >"$logs/display"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$logs/display" >"$logs/xvfb.log" 2>&1 &
  xvfb=$!
  while kill -0 $xvfb 2>/dev/null && [ ! -s "$logs/display" ]; do sleep 0.05; done
  if [ -s "$logs/display" ]; then display=":$n"; break; fi
  wait $xvfb 2>/dev/null
  xvfb=""
done
[ -n "$display" ] || { echo "no X display could be started" >&2; cat "$logs/xvfb.log" >&2; exit 1; }
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# The accessibility bus and its registry start at once, and programs start only once the
# bus answers: a program started before then may never join it.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.05
  done
  "$@"
' session "$@"
