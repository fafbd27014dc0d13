#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display, a D-Bus session and the AT-SPI
# bus, as a screen reader sees a real session. Everything it starts is stopped at the end.
# A window manager (openbox) gives windows real activation and focus, as on a desktop.
# Usage: desktop-session.sh COMMAND [ARGS...]   (the command's exit code is returned)
# DESKTOP_SCREEN=WIDTHxHEIGHT sets the screen's size (1280x1024 by default).
# DESKTOP_XFT_DPI=N sets the desktop's font resolution (Xft.dpi), as its text scaling does.
set -u
screen=${DESKTOP_SCREEN:-1280x1024}
[[ $screen =~ ^[0-9]+x[0-9]+$ ]] || { echo "DESKTOP_SCREEN must read WIDTHxHEIGHT, not '$screen'" >&2; exit 2; }
xft_dpi=${DESKTOP_XFT_DPI:-}
[[ -z $xft_dpi || $xft_dpi =~ ^[0-9]+$ ]] || { echo "DESKTOP_XFT_DPI must be a number, not '$xft_dpi'" >&2; exit 2; }
logs=$(mktemp -d)
xvfb="" wm=""
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$logs"' EXIT
# Try display numbers from a random start: a number that another server holds (here, or
# through an abstract socket of another system on this network) makes Xvfb exit, and the
# next one is tried. Xvfb writes the number to -displayfd only once it accepts clients; a
# display is kept only once a client has really connected to it. -noreset: by default the
# server resets when its last client leaves (the probe, the accessibility bus launcher), and
# a program connecting during that reset is refused.
accepts_clients() {
  DISPLAY=":$1" python3 -c '
import ctypes, sys
xcb = ctypes.CDLL("libxcb.so.1")
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
c = xcb.xcb_connect(None, None)
failed = xcb.xcb_connection_has_error(c)
xcb.xcb_disconnect(c)
sys.exit(1 if failed else 0)'
}
display=""
first=$((90 + RANDOM % 400))
for n in $(seq $first $((first + 100))); do
  : >"$logs/display"
  Xvfb ":$n" -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp -noreset 3>"$logs/display" >"$logs/xvfb.log" 2>&1 &
  xvfb=$!
  while kill -0 $xvfb 2>/dev/null && [ ! -s "$logs/display" ]; do sleep 0.05; done
  if [ -s "$logs/display" ] && accepts_clients "$n"; then display=":$n"; break; fi
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
  xvfb=""
done
[ -n "$display" ] || { echo "no X display could be started" >&2; cat "$logs/xvfb.log" >&2; exit 1; }
export DISPLAY=$display
if [ -n "$xft_dpi" ]; then
  echo "Xft.dpi: $xft_dpi" | xrdb -merge || { echo "xrdb could not set Xft.dpi" >&2; exit 1; }
fi
# Openbox's own configuration, less its Alt+Shift+arrow bindings (send the window to another
# desktop): they would take the cue player's keys before the player sees them.
wm_config=$logs/openbox-rc.xml
python3 - /etc/xdg/openbox/rc.xml "$wm_config" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r'\s*<keybind key="S-A-(Left|Right|Up|Down)">.*?</keybind>', "", text, flags=re.S)
open(sys.argv[2], "w", encoding="utf-8").write(text)
PY
openbox --sm-disable --config-file "$wm_config" >"$logs/openbox.log" 2>&1 &
wm=$!
# Programs start once openbox manages the screen: a window mapped before that is never
# activated, and its keyboard focus never comes.
wm_ready() {
  python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
d = x.XOpenDisplay(None)
kind, fmt, n, left, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
x.XGetWindowProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"_NET_SUPPORTING_WM_CHECK", 0), 0, 1, 0, 0,
                     ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(left), ctypes.byref(data))
sys.exit(0 if n.value else 1)'
}
for _ in $(seq 200); do wm_ready && break; sleep 0.05; done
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
rc=$?
# A failure (77 is a skip) shows the display's own log only where it may explain it: Xvfb is
# gone, or it wrote something.
if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then
  if ! kill -0 $xvfb 2>/dev/null; then
    echo "desktop session: the command ended with $rc and Xvfb on $display is gone; its log:" >&2
    cat "$logs/xvfb.log" >&2
  elif [ -s "$logs/xvfb.log" ]; then
    echo "desktop session: the command ended with $rc; Xvfb on $display still runs; its log:" >&2
    cat "$logs/xvfb.log" >&2
  fi
fi
exit $rc
