#!/bin/bash
# A private PipeWire with its PulseAudio server (pipewire, wireplumber, pipewire-pulse), as
# Debian's desktops run it, without a desktop: the two null sinks Carte_A and Carte_B, the
# first the default, then COMMAND; everything it started is stopped at the end.
# Usage: scripts/test-env/pipewire.sh COMMAND [ARGS...]   (the command's exit code is returned)
# Needs the Debian packages pipewire, pipewire-pulse and wireplumber (not installed by deps.sh:
# the tests run on PulseAudio).
set -u
XDG_RUNTIME_DIR=$(mktemp -d /tmp/ondelys-pipewire-XXXXXX) || exit 1
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
eval "$(dbus-launch --sh-syntax)"
pids=""
trap 'kill $pids $DBUS_SESSION_BUS_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
pipewire >"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 & pids="$pids $!"
sleep 0.5
wireplumber >"$XDG_RUNTIME_DIR/wireplumber.log" 2>&1 & pids="$pids $!"
pipewire-pulse >"$XDG_RUNTIME_DIR/pipewire-pulse.log" 2>&1 & pids="$pids $!"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "pipewire-pulse did not answer" >&2; exit 1; }
pactl load-module module-null-sink sink_name=cartea sink_properties=device.description=Carte_A >/dev/null
pactl load-module module-null-sink sink_name=carteb sink_properties=device.description=Carte_B >/dev/null
pactl set-default-sink cartea
sleep 1
"$@"
