#!/bin/bash
# A private PipeWire with its session manager and its PulseAudio service (pipewire,
# wireplumber, pipewire-pulse), as Debian's desktops run it, without a desktop: the two
# null sinks Carte_A and Carte_B, the first the default.
#
# Run a command inside one:  scripts/test-env/pipewire.sh run COMMAND [ARGS...]
#   (or, as before, scripts/test-env/pipewire.sh COMMAND [ARGS...]); its exit code is returned
#   and everything started is stopped at the end.
# Inside that:               scripts/test-env/pipewire.sh restart [SECONDS]   (kills the three
#   and starts them again with the same sinks, as after a crash, at once or that many
#   seconds later)
#
# The command sees XDG_RUNTIME_DIR (a fresh private folder, removed at the end),
# PULSE_RUNTIME_PATH, PULSE_SERVER and SDL_AUDIODRIVER=pulseaudio, so pactl, parec and the
# player all reach this server, natively or through its PulseAudio service.
set -u

# The three daemons, their pids kept in the private folder for `restart` and the end.
pw_daemons() {
  local pids="$XDG_RUNTIME_DIR/ondelys-pipewire.pids"
  : >"$pids"
  pipewire >>"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 &
  echo $! >>"$pids"
  local i
  for i in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
  wireplumber >>"$XDG_RUNTIME_DIR/wireplumber.log" 2>&1 &
  echo $! >>"$pids"
  pipewire-pulse >>"$XDG_RUNTIME_DIR/pipewire-pulse.log" 2>&1 &
  echo $! >>"$pids"
  for i in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { echo "pipewire-pulse did not answer" >&2; return 1; }
  pactl load-module module-null-sink sink_name=cartea sink_properties=device.description=Carte_A >/dev/null
  pactl load-module module-null-sink sink_name=carteb sink_properties=device.description=Carte_B >/dev/null
  # The session manager sees the sinks a moment after they are loaded.
  for i in $(seq 100); do
    pactl set-default-sink cartea 2>/dev/null && pactl info 2>/dev/null | grep -q "Default Sink: cartea" && break
    sleep 0.05
  done
  pactl info 2>/dev/null | grep -q "Default Sink: cartea" || { echo "Carte_A is not the default" >&2; return 1; }
}

pw_kill() {
  local signal=$1 p
  local pids="$XDG_RUNTIME_DIR/ondelys-pipewire.pids"
  [ -f "$pids" ] || return 0
  for p in $(cat "$pids"); do kill "$signal" "$p" 2>/dev/null; done
  for p in $(cat "$pids"); do
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.02; done
  done
  rm -f "$pids"
}

if [ "${1:-}" = restart ]; then
  pw_kill -9
  if [ -n "${2:-}" ]; then sleep "$2"; fi
  pw_daemons
  exit $?
fi

[ "${1:-}" = run ] && shift
XDG_RUNTIME_DIR=$(mktemp -d /tmp/ondelys-pipewire-XXXXXX) || exit 1
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
eval "$(dbus-launch --sh-syntax)"
trap 'pw_kill -TERM; kill $DBUS_SESSION_BUS_PID 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
pw_daemons || exit 1
"$@"
