#!/bin/bash
# A private PulseAudio for tests: user mode (works as root), two null sinks
# with descriptions Carte_A and Carte_B, and a silent keep-alive stream per
# sink (an idle null sink can hold a new stream back for up to 2 s).
#
# Use by sourcing:   . scripts/test-env/pulse.sh; pulse_start; ...; pulse_stop
# or run a command:  scripts/test-env/pulse.sh run COMMAND [ARGS...]
# Inside that:       scripts/test-env/pulse.sh restart [SECONDS]   (kills the server and
#                    starts it again, at once or that many seconds later)
#
# pulse_start exports XDG_RUNTIME_DIR (a fresh private folder, removed by
# pulse_stop), PULSE_RUNTIME_PATH, PULSE_SERVER and SDL_AUDIODRIVER=pulseaudio.
# pulse_stop kills by pid what pulse_start started (the daemon runs with
# --disallow-exit, so `pactl exit` is refused on purpose).

pulse_start() {
  # Always a fresh folder, so a desktop session's own server is never touched.
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/ondelys-pulse-XXXXXX) || return 1
  PULSE_OWN_DIR=$XDG_RUNTIME_DIR
  export XDG_RUNTIME_DIR
  chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
  mkdir -p "$PULSE_RUNTIME_PATH"
  export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
  export SDL_AUDIODRIVER=pulseaudio
  pulse_daemon
}

# The daemon with its sinks and keep-alive streams, in the folder pulse_start made.
pulse_daemon() {
  pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n --disallow-exit \
    --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" --log-level=info \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
    --load="module-null-sink sink_name=cartea sink_properties=device.description=Carte_A" \
    --load="module-null-sink sink_name=carteb sink_properties=device.description=Carte_B" || return 1
  local i
  for i in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || return 1
  PULSE_KEEPALIVE_PIDS=""
  local s
  for s in cartea carteb; do
    pacat --playback --device=$s --latency-msec=20 --format=s16le --rate=44100 --channels=2 /dev/zero &
    PULSE_KEEPALIVE_PIDS="$PULSE_KEEPALIVE_PIDS $!"
  done
  export PULSE_KEEPALIVE_PIDS
  # The sinks take the 20 ms latency only after their current 2 s idle cycle.
  sleep "${PULSE_SETTLE:-2.1}"
}

# A server that goes away and comes back, as after a crash: killed, then started again
# with the same sinks in the same place. Its keep-alive streams end with the old server
# and are not replaced (pulse_stop still stops the new server by its pid). $1: the seconds
# it stays away (none: it comes back at once).
pulse_restart() {
  local p
  p=$(cat "$PULSE_RUNTIME_PATH/pid") || return 1
  kill -9 "$p"
  # Gone once it answers no more. Its zombie may wait a while to be reaped, and a new
  # daemon would take its pid file for a running server's.
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 || break; sleep 0.02; done
  rm -f "$PULSE_RUNTIME_PATH/pid"
  if [ -n "${1:-}" ]; then sleep "$1"; fi
  PULSE_SETTLE=0 pulse_daemon
}

pulse_stop() {
  local p
  for p in ${PULSE_KEEPALIVE_PIDS:-}; do kill "$p" 2>/dev/null; done
  for p in ${PULSE_KEEPALIVE_PIDS:-}; do wait "$p" 2>/dev/null; done
  if [ -f "${PULSE_RUNTIME_PATH:-/nonexistent}/pid" ]; then
    p=$(cat "$PULSE_RUNTIME_PATH/pid")
    kill "$p" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
  fi
  PULSE_KEEPALIVE_PIDS=""
  if [ -n "${PULSE_OWN_DIR:-}" ]; then rm -rf "$PULSE_OWN_DIR"; PULSE_OWN_DIR=""; fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = restart ]; then
  pulse_restart "${2:-}"
  exit $?
fi

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = run ]; then
  shift
  pulse_start || { echo "pulseaudio did not start" >&2; exit 1; }
  trap pulse_stop EXIT
  "$@"
  exit $?
fi
