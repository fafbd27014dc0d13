#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display, a D-Bus session and the AT-SPI
# bus, as a screen reader sees a real session. Everything it starts is stopped at the end.
# Usage: desktop-session.sh COMMAND [ARGS...]   (the command's exit code is returned)
set -u
logs=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts clients,
# so sessions started side by side never race for one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$logs/display" >"$logs/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$logs"' EXIT
for _ in $(seq 200); do [ -s "$logs/display" ] && break; sleep 0.05; done
[ -s "$logs/display" ] || { echo "Xvfb did not start" >&2; cat "$logs/xvfb.log" >&2; exit 1; }
display=":$(head -n1 "$logs/display")"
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
